/*
 * Turns a picture's dots into palette numbers: Take rebuilds the colour table and its reverse map
 * from the adapter's state, and Index numbers dots through that map. Colours that Index adds stay
 * until the next Take.
 */
#include "gif_palette.h"

#include <algorithm>
#include <cstring>

#include "vga_colours.h"

void GifPalette::Take(const VideoState& video) {
  index_.clear();
  colours_.clear();
  const int count = video.mode == 0x13 ? 256 : 16;
  for (int i = 0; i < count; ++i) {
    // Mode 0x13 numbers the DAC entries directly; other modes reach them through the attribute
    // palette, masked to 0 to 63.
    const Rgb c = DacColour(video.dac, video.mode == 0x13 ? i : video.attribute_palette[i] & 0x3F);
    const uint32_t colour = 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
    // A repeated colour keeps its first index: if entries 0 and 1 are both black, a new colour in
    // entry 2 gets index 1.
    if (index_.emplace(colour, static_cast<uint8_t>(colours_.size())).second) colours_.push_back(colour);
  }
}

void GifPalette::Index(const uint8_t* rgb, int width, int height, uint8_t* lines, int stride,
                       uint32_t* colours) {
  std::memset(colours, 0, 256 * sizeof(uint32_t));
  uint32_t last_colour = UINT32_MAX;
  uint8_t last_index = 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* line = lines + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, rgb += 3) {
      const uint32_t colour = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      if (colour != last_colour) {
        auto found = index_.find(colour);
        if (found == index_.end()) {
          // Not a colour of the table (nothing the renderer draws): the
          // nearest free entry takes it.
          const size_t index = std::min<size_t>(colours_.size(), 255);
          found = index_.emplace(colour, static_cast<uint8_t>(index)).first;
          if (colours_.size() < 256) colours_.push_back(colour);
        }
        last_colour = colour;
        last_index = found->second;
      }
      line[x] = last_index;
    }
  }
  std::copy(colours_.begin(), colours_.end(), colours);
}
