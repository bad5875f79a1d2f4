// The palette of a GIF frame.  The VGA shows at most 256 colours at once,
// so the palette holds every colour of the picture exactly.  It is the
// adapter's own colour table in its own order (the 16 text colours, or the
// 256 DAC entries), so that frames under the same palette share it and the
// GIF stores only the dots that change.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host.h"

class GifPalette {
 public:
  // The palette becomes the adapter's colour table as `video` shows it.
  void Take(const VideoState& video);
  // Writes the palette index of each dot of `rgb` (width x height, three
  // bytes a dot) into `lines`, `stride` bytes a line, and the palette's
  // 256 colours (0xAARRGGBB) into `colours`.
  void Index(const uint8_t* rgb, int width, int height, uint8_t* lines, int stride, uint32_t* colours);

 private:
  std::unordered_map<uint32_t, uint8_t> index_;
  std::vector<uint32_t> colours_;
};
