// The VGA renderer.
#include "vga_render.h"

void RenderFrame(const VideoState& video, bool, Frame& frame) {
  frame.width = video.mode == 0x13 ? 320 : 720;
  frame.height = video.mode == 0x13 ? 200 : 400;
  frame.rgb.assign(static_cast<size_t>(frame.width) * frame.height * 3, 0);
}

bool WritePng(const Frame&, const char*, std::string* error) {
  if (error) *error = "PNG output is not built yet";
  return false;
}
