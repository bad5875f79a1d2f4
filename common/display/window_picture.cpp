// Scaling the VGA frame to the window's 4:3 picture.
#include "window_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PictureArea PictureAreaIn(int window_width, int window_height) {
  const int factor = std::min(window_height / 400, window_width * 3 / 4 / 400);
  int h, w;
  if (factor >= 1) {
    h = 400 * factor;
    w = (h * 4 + 1) / 3;
  } else if (window_width * 3 >= window_height * 4) {
    h = window_height;
    w = h * 4 / 3;
  } else {
    w = window_width;
    h = w * 3 / 4;
  }
  w = std::max(1, std::min(w, window_width));
  h = std::max(1, std::min(h, window_height));
  return PictureArea{(window_width - w) / 2, (window_height - h) / 2, w, h};
}

void PictureScaler::Prepare(int source_width, int width) {
  if (source_width == source_width_ && width == width_) return;
  source_width_ = source_width;
  width_ = width;
  left_.resize(width);
  weight_.resize(width);
  for (int x = 0; x < width; ++x) {
    // The output dot's centre, in source dots.
    const double centre = (x + 0.5) * source_width / width - 0.5;
    int left = static_cast<int>(std::floor(centre));
    int weight = static_cast<int>(std::lround((centre - left) * 256));
    if (left < 0) left = 0, weight = 0;
    if (left >= source_width - 1) left = source_width - 1, weight = 0;
    left_[x] = left;
    weight_[x] = weight;
  }
}

void PictureScaler::OutputLines(int source_height, int height, int first, int last, int& out_first, int& out_last) {
  out_first = (first * height + source_height - 1) / source_height;
  out_last = ((last + 1) * height + source_height - 1) / source_height - 1;
  out_last = std::min(out_last, height - 1);
}

void PictureScaler::OutputColumns(int source_width, int width, int first, int last, int& out_first, int& out_last) {
  Prepare(source_width, width);
  // An output dot blends the source dot left_ and the one right of it.
  // left_ never falls from one output dot to the next.
  out_first = static_cast<int>(std::lower_bound(left_.begin(), left_.end(), first - 1) - left_.begin());
  out_first = std::min(out_first, width - 1);
  out_last = static_cast<int>(std::upper_bound(left_.begin(), left_.end(), last) - left_.begin()) - 1;
  out_last = std::max(out_last, out_first);
}

void PictureScaler::Scale(const Frame& frame, int width, int height, int first_line, int last_line, uint32_t* out,
                          int pitch, PixelLayout layout) {
  ScaleArea(frame, width, height, first_line, last_line, 0, width - 1, out, pitch, layout);
}

void PictureScaler::ScaleArea(const Frame& frame, int width, int height, int first_line, int last_line,
                              int first_column, int last_column, uint32_t* out, int pitch, PixelLayout layout) {
  Prepare(frame.width, width);
  std::vector<uint32_t>& line = line_;
  line.resize(width);
  int scaled_source = -1;
  for (int y = first_line; y <= last_line; ++y) {
    const int source_y = static_cast<int>(static_cast<int64_t>(y) * frame.height / height);
    if (source_y != scaled_source) {
      const uint8_t* src = frame.rgb.data() + static_cast<size_t>(source_y) * frame.width * 3;
      for (int x = first_column; x <= last_column; ++x) {
        const uint8_t* a = src + left_[x] * 3;
        const int w = weight_[x];
        const uint8_t* b = w ? a + 3 : a;
        const uint32_t r = (a[0] * (256 - w) + b[0] * w + 128) >> 8;
        const uint32_t g = (a[1] * (256 - w) + b[1] * w + 128) >> 8;
        const uint32_t bl = (a[2] * (256 - w) + b[2] * w + 128) >> 8;
        line[x] = r << layout.red_shift | g << layout.green_shift | bl << layout.blue_shift;
      }
      scaled_source = source_y;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch + first_column * 4u,
                line.data() + first_column, static_cast<size_t>(last_column - first_column + 1) * 4u);
  }
}
