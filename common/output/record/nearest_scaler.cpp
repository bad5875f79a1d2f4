/*
 * Copies dots through column and row tables, rebuilt only when the source size changes, so a
 * scaler needs the same width and height on each call.
 */
#include "nearest_scaler.h"

#include <cstring>

void NearestScaler::Scale(const Frame& in, int width, int height, std::vector<uint8_t>& out) {
  if (in.width != from_width_ || in.height != from_height_) {
    from_width_ = in.width;
    from_height_ = in.height;
    columns_.resize(width);
    rows_.resize(height);
    // Rounded down: from 320 to 720, columns 0 to 2 take source column 0, 3 and 4 take column 1.
    for (int x = 0; x < width; ++x) columns_[x] = static_cast<int>(int64_t{x} * in.width / width);
    for (int y = 0; y < height; ++y) rows_[y] = static_cast<int>(int64_t{y} * in.height / height);
  }
  out.resize(static_cast<size_t>(width) * height * 3);
  const size_t out_line = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* line = out.data() + y * out_line;
    if (y > 0 && rows_[y] == rows_[y - 1]) {
      std::memcpy(line, line - out_line, out_line);
      continue;
    }
    const uint8_t* source = in.rgb.data() + static_cast<size_t>(rows_[y]) * in.width * 3;
    if (in.width == width) {
      std::memcpy(line, source, out_line);
      continue;
    }
    for (int x = 0; x < width; ++x) std::memcpy(line + x * 3, source + columns_[x] * 3, 3);
  }
}
