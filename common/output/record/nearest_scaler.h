// Scales a rendered frame into the recording's frame by nearest neighbour,
// so that every dot of the picture keeps its exact colour (the 320x200
// mode goes into 720x400 2.25 dots across and 2 down).
#pragma once

#include <cstdint>
#include <vector>

#include "vga_render.h"

class NearestScaler {
 public:
  // `out` becomes `in` at width x height, three bytes a dot.
  void Scale(const Frame& in, int width, int height, std::vector<uint8_t>& out);

 private:
  int from_width_ = 0, from_height_ = 0;
  std::vector<int> columns_, rows_;  // the source column and row of each
};
