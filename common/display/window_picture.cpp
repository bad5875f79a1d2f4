// Scaling the VGA frame to the window's picture.
#include "window_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The scan lines the monitor shows: 400 in text, 200 doubled in mode 13h.
constexpr int kTextPictureLines = 400;

// The 4:3 picture's width for a height, rounded to the nearest dot.
int FourByThreeWidth(int height) { return (height * 4 + 1) / 3; }

// The largest 4:3 area in a window of this size.
void LargestFourByThree(int window_width, int window_height, int& w, int& h) {
  // Cross-multiplied so that no fraction is lost. A 1920 x 1080 window compares 5760 with 4320, so
  // the height limits and the area is 1440 x 1080.
  if (window_width * 3 >= window_height * 4) {
    h = window_height;
    w = FourByThreeWidth(h);
  } else {
    w = window_width;
    h = w * 3 / 4;
  }
}

}  // namespace

PictureArea PictureAreaIn(int window_width, int window_height, ScaleMode mode) {
  // The whole window stands as the size for a mode that is neither fit nor integer, so the picture
  // is then stretched to it.
  int w = window_width, h = window_height;
  if (mode == ScaleMode::kFit) {
    LargestFourByThree(window_width, window_height, w, h);
  } else if (mode == ScaleMode::kInteger) {
    // 1920 x 1080 gives min(2, 3) = 2, a picture of 1067 x 800 placed at 426, 140.
    const int factor = std::min(window_height / kTextPictureLines, window_width * 3 / 4 / kTextPictureLines);
    if (factor >= 1) {
      h = kTextPictureLines * factor;
      w = FourByThreeWidth(h);
    } else {
      LargestFourByThree(window_width, window_height, w, h);
    }
  }
  // A window reported as 0 wide or high still gets a 1 x 1 picture, because the scaler divides by
  // a scale made from these sizes.
  w = std::max(1, std::min(w, window_width));
  h = std::max(1, std::min(h, window_height));
  return PictureArea{(window_width - w) / 2, (window_height - h) / 2, w, h};
}

void OpeningWindowSize(int usable_width, int usable_height, ScaleMode mode, int& width, int& height) {
  const int one_width = FourByThreeWidth(kTextPictureLines);
  const int factor = std::min(usable_height / kTextPictureLines, usable_width / one_width);
  height = kTextPictureLines * std::max(1, factor);
  width = FourByThreeWidth(height);
  const bool unknown = usable_width <= 0 || usable_height <= 0;
  // Without the test on factor, one factor would count as filling a desktop too small to hold it.
  // With 1080 usable lines, 800 passes (2400 against 2160); with 768, 400 does not (1200 against
  // 1536).
  const bool fills = factor >= 1 && height * 3 >= usable_height * 2;
  if (unknown || fills || mode == ScaleMode::kInteger) return;
  // 1366 x 768 is cut to 1280 x 720 here, and the window opens at 960 x 720.
  LargestFourByThree(usable_width * 15 / 16, usable_height * 15 / 16, width, height);
  width = std::max(1, width);
  height = std::max(1, height);
}

void ScaleAxis::Prepare(int source_size, int output_size) {
  // The tables depend on the two sizes alone, so they serve frame after frame until one changes.
  if (source_size == source && output_size == size) return;
  source = source_size;
  size = output_size;
  first.resize(output_size);
  weight.resize(output_size);
  const double scale = static_cast<double>(output_size) / source_size;
  for (int x = 0; x < output_size; ++x) {
    int dot = 0, share = 0;
    if (scale >= 1) {
      // The output dot covers at most two source dots: it takes each by
      // how much of it that dot covers.  Only the dot where two meet mixes
      // them, and each source dot weighs the same on screen.
      dot = static_cast<int>(std::floor(x / scale));
      // How far the output dot reaches past the end of its source dot. From 400 to 600 (scale
      // 1.5), output dot 1 ends at 2 and source dot 0 at 1.5: the overhang is 0.5 and the share
      // 128.
      const double overhang = (x + 1) - (dot + 1) * scale;
      share = overhang > 0 ? static_cast<int>(std::lround(overhang * 256)) : 0;
    } else {
      // Smaller than the frame: sampled linearly at the dot's centre.
      const double centre = (x + 0.5) / scale - 0.5;
      dot = static_cast<int>(std::floor(centre));
      share = static_cast<int>(std::lround((centre - dot) * 256));
      if (dot < 0) dot = 0, share = 0;
    }
    // A share rounded up to 256 is the next dot whole, so stored weights stay within 0-255.
    if (share >= 256) ++dot, share = 0;
    // The last source dot has no neighbour. Its weight must be 0, as the scaling reads the next
    // dot or line wherever a weight is not.
    if (dot >= source_size - 1) dot = source_size - 1, share = 0;
    first[x] = dot;
    weight[x] = share;
  }
}

void PictureScaler::OutputRange(const ScaleAxis& axis, int first, int last, int& out_first, int& out_last) {
  out_first = axis.size;
  out_last = -1;
  for (int x = 0; x < axis.size; ++x) {
    const int low = axis.first[x];
    // The next source dot counts only when it has a share. From 400 to 600, source dot 1 shows in
    // output dots 1 (mixed) and 2.
    const int high = axis.weight[x] ? low + 1 : low;
    if (high >= first && low <= last) {
      out_first = std::min(out_first, x);
      out_last = x;
    }
  }
  // A much reduced picture can skip source dots altogether; the range is then dot 0, so callers
  // still get valid indices.
  if (out_last < 0) out_first = 0, out_last = 0;
}

void PictureScaler::OutputLines(int source_height, int height, int first, int last, int& out_first,
                                int& out_last) {
  down_.Prepare(source_height, height);
  OutputRange(down_, first, last, out_first, out_last);
}

void PictureScaler::OutputColumns(int source_width, int width, int first, int last, int& out_first,
                                  int& out_last) {
  across_.Prepare(source_width, width);
  OutputRange(across_, first, last, out_first, out_last);
}

void PictureScaler::ScaleLine(const uint8_t* src, int first, int last, std::vector<uint32_t>& line) const {
  // Three components a dot, each with 8 bits of fraction.
  line.resize(static_cast<size_t>(across_.size) * 3);
  for (int x = first; x <= last; ++x) {
    const uint8_t* a = src + across_.first[x] * 3;
    const uint32_t w = static_cast<uint32_t>(across_.weight[x]);
    // With no share the dot is mixed with itself, which keeps the read inside the line at its last
    // dot.
    const uint8_t* b = w ? a + 3 : a;
    uint32_t* o = line.data() + x * 3;
    o[0] = a[0] * (256 - w) + b[0] * w;
    o[1] = a[1] * (256 - w) + b[1] * w;
    o[2] = a[2] * (256 - w) + b[2] * w;
  }
}

void PictureScaler::Scale(const Frame& frame, int width, int height, int first_line, int last_line,
                          uint32_t* out, int pitch, PixelLayout layout) {
  ScaleArea(frame, width, height, first_line, last_line, 0, width - 1, out, pitch, layout);
}

void PictureScaler::ScaleArea(const Frame& frame, int width, int height, int first_line, int last_line,
                              int first_column, int last_column, uint32_t* out, int pitch,
                              PixelLayout layout) {
  across_.Prepare(frame.width, width);
  down_.Prepare(frame.height, height);
  // The kept lines hold for one call only: the next may bring other dots or other columns under
  // the same line numbers.
  cached_source_[0] = cached_source_[1] = -1;
  std::vector<uint32_t> packed(static_cast<size_t>(width));
  const size_t source_line = static_cast<size_t>(frame.width) * 3;
  // The source line scaled across, from the two kept; a new one replaces
  // the one that is not `keep`.
  auto scaled = [&](int source_y, int keep) -> const uint32_t* {
    for (int i = 0; i < 2; ++i) {
      if (cached_source_[i] == source_y) return cached_[i].data();
    }
    // The slot holding `keep` must survive, since the caller is about to mix both lines.
    const int slot = cached_source_[0] == keep ? 1 : 0;
    ScaleLine(frame.rgb.data() + static_cast<size_t>(source_y) * source_line, first_column, last_column,
              cached_[slot]);
    cached_source_[slot] = source_y;
    return cached_[slot].data();
  };
  int packed_source = -1;
  for (int y = first_line; y <= last_line; ++y) {
    const int top = down_.first[y];
    const uint32_t w = static_cast<uint32_t>(down_.weight[y]);
    if (w == 0 && top == packed_source) {
      // A repeated line: the one just packed again.
    } else if (w == 0) {
      const uint32_t* a = scaled(top, -1);
      for (int x = first_column; x <= last_column; ++x) {
        const uint32_t* c = a + x * 3;
        // Adding 128, half of the 8-bit fraction, rounds to the nearest value instead of down.
        packed[x] = ((c[0] + 128) >> 8) << layout.red_shift | ((c[1] + 128) >> 8) << layout.green_shift |
                    ((c[2] + 128) >> 8) << layout.blue_shift;
      }
      packed_source = top;
    } else {
      // The order matters: `top` is brought in first, then `top + 1` into the other slot, and the
      // last call finds `top` still kept. Going down the picture, the lower line of one pair is
      // often the upper of the next and is not scaled again.
      scaled(top, -1);
      const uint32_t* b = scaled(top + 1, top);
      const uint32_t* a = scaled(top, top + 1);
      for (int x = first_column; x <= last_column; ++x) {
        const uint32_t* c = a + x * 3;
        const uint32_t* d = b + x * 3;
        // Two weights of 8 bits leave 16 bits of fraction. The largest sum, 255 * 65536 + 32768,
        // fits in 32 bits and gives 255.
        const uint32_t r = (c[0] * (256 - w) + d[0] * w + 32768) >> 16;
        const uint32_t g = (c[1] * (256 - w) + d[1] * w + 32768) >> 16;
        const uint32_t bl = (c[2] * (256 - w) + d[2] * w + 32768) >> 16;
        packed[x] = r << layout.red_shift | g << layout.green_shift | bl << layout.blue_shift;
      }
      // `packed` now holds a mixture, which no later line may take for a plain source line.
      packed_source = -1;
    }
    // `pitch` counts bytes, hence the cast before adding it. Dots outside the columns asked for
    // keep what `out` held.
    std::memcpy(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch + first_column * 4u,
                packed.data() + first_column, static_cast<size_t>(last_column - first_column + 1) * 4u);
  }
}
