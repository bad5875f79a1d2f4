// The window's picture: the VGA frame scaled to an area of the window.
//
// Each axis is scaled sharply, as if the frame were taken up by a large
// whole factor, dots and lines repeated as the VGA repeats its lines, and
// then filtered down to the exact size: an output dot shows the one source
// dot it lies in, or, where two meet inside it, both by the share of it
// each covers.  Edges stay crisp, and strokes of equal width in the frame
// weigh the same on screen at any size (never one dot wide here and two
// there, as repeating whole dots gives).
#pragma once

#include <cstdint>
#include <vector>

#include "display_settings.h"
#include "vga_render.h"

struct PictureArea {
  int x = 0, y = 0, width = 1, height = 1;
};

// Where the picture goes in a window of this size, centred.  In the
// integer mode a window smaller than one factor gets the largest 4:3 area.
PictureArea PictureAreaIn(int window_width, int window_height, ScaleMode mode);

// The size a window opens at on a desktop whose usable area (without its
// panels) is `usable_width` x `usable_height`: the 4:3 picture of 400
// lines times the largest whole factor that fits, when that fills at least
// two thirds of the usable height.  Otherwise (one factor on a 768-line
// laptop is barely half of it) the largest 4:3 size within 15/16 of the
// usable width and height, which the sharp scaler fills; in the integer
// mode the whole factor still, or one factor when none fits.  One factor
// when the desktop cannot say (0 x 0).
void OpeningWindowSize(int usable_width, int usable_height, ScaleMode mode, int& width, int& height);

// Pixel layout of the 32-bit output: where each 8-bit component goes.
struct PixelLayout {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
};

// One axis of the sharp scaling: for each output dot, the source dot it
// starts from and the share (0-256) of the next source dot mixed in.  A
// picture smaller than the frame is sampled linearly.
struct ScaleAxis {
  int source = 0, size = 0;
  std::vector<int> first;
  std::vector<int> weight;
  void Prepare(int source_size, int output_size);
};

class PictureScaler {
 public:
  // Scales the output lines first_line..last_line (of `height`, inclusive)
  // of `frame` at `width` x `height` into `out` (`pitch` bytes a line, line
  // 0 at `out`).
  void Scale(const Frame& frame, int width, int height, int first_line, int last_line, uint32_t* out,
             int pitch, PixelLayout layout);
  // The same for output columns first_column..last_column of each line only.
  void ScaleArea(const Frame& frame, int width, int height, int first_line, int last_line, int first_column,
                 int last_column, uint32_t* out, int pitch, PixelLayout layout);
  // The output lines that show source lines first..last of a frame of
  // `source_height` lines at `height`: every line that takes anything from
  // them.
  void OutputLines(int source_height, int height, int first, int last, int& out_first, int& out_last);
  // The output columns, at `width`, that show anything of source dots
  // first..last of a line of `source_width` dots.
  void OutputColumns(int source_width, int width, int first, int last, int& out_first, int& out_last);

 private:
  // Scales output columns first..last of one source line across into
  // `line` (the whole width, the rest left as it is).
  void ScaleLine(const uint8_t* source, int first, int last, std::vector<uint32_t>& line) const;
  // The output dots of `axis` that take anything from source dots
  // first..last.
  static void OutputRange(const ScaleAxis& axis, int first, int last, int& out_first, int& out_last);
  ScaleAxis across_, down_;
  std::vector<uint32_t> cached_[2];  // two source lines scaled across
  int cached_source_[2] = {-1, -1};
};
