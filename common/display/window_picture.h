// The window's picture: the VGA frame scaled to a 4:3 area of the window.
// Lines are repeated by whole numbers (mode 13h lines doubled first), so
// every scan line keeps its height; across, the dots are spread to the 4:3
// width with linear blending between neighbours.
#pragma once

#include <cstdint>
#include <vector>

#include "vga_render.h"

struct PictureArea {
  int x = 0, y = 0, width = 1, height = 1;
};

// Where the 4:3 picture goes in a window of this size: 400 lines times the
// largest whole factor that fits, centred, or the largest 4:3 area when
// even one factor does not fit.
PictureArea PictureAreaIn(int window_width, int window_height);

// Pixel layout of the 32-bit output: where each 8-bit component goes.
struct PixelLayout {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
};

class PictureScaler {
 public:
  // Scales the output lines first_line..last_line (of `height`, inclusive)
  // of `frame` at `width` x `height` into `out` (`pitch` bytes a line, line
  // 0 at `out`).
  void Scale(const Frame& frame, int width, int height, int first_line, int last_line, uint32_t* out, int pitch,
             PixelLayout layout);
  // The same for output columns first_column..last_column of each line only.
  void ScaleArea(const Frame& frame, int width, int height, int first_line, int last_line, int first_column,
                 int last_column, uint32_t* out, int pitch, PixelLayout layout);
  // The output lines that show source lines first..last of a frame of
  // `source_height` lines at `height`.
  static void OutputLines(int source_height, int height, int first, int last, int& out_first, int& out_last);
  // The output columns, at `width`, that show anything of source dots
  // first..last of a line of `source_width` dots.
  void OutputColumns(int source_width, int width, int first, int last, int& out_first, int& out_last);

 private:
  void Prepare(int source_width, int width);
  int source_width_ = 0, width_ = 0;
  std::vector<int> left_;      // the left source dot of each output column
  std::vector<int> weight_;    // the share of the dot right of it, 0-256
  std::vector<uint32_t> line_;  // one scaled line
};
