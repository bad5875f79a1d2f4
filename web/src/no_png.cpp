// The page offers no --snapshot: its picture is the canvas, and it has no
// libpng.  The machine's snapshot writer gets a clear refusal.
#include "vga_render.h"

bool WritePng(const Frame&, const char*, std::string* error) {
  if (error) *error = "the web page writes no PNG files";
  return false;
}
