// The SDL2 window display.
#include "host.h"

std::unique_ptr<Display> CreateWindowDisplay(std::string& error) {
  error = "the window display is not built yet";
  return nullptr;
}

bool GraphicalDisplayAvailable() { return false; }
