// Scaling the frame to the window's 4:3 picture.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "window_picture.h"

namespace {

TEST(WindowPictureTest, AreaInEachScaleMode) {
  const struct {
    ScaleMode mode;
    int window_w, window_h;
    int x, y, w, h;
  } cases[] = {
      // fit: the largest 4:3 picture, at any size
      {ScaleMode::kFit, 1067, 800, 0, 0, 1067, 800},
      {ScaleMode::kFit, 1366, 768, 171, 0, 1024, 768},
      {ScaleMode::kFit, 1920, 1080, 240, 0, 1440, 1080},
      {ScaleMode::kFit, 1024, 768, 0, 0, 1024, 768},
      {ScaleMode::kFit, 900, 500, 116, 0, 667, 500},
      {ScaleMode::kFit, 640, 1000, 0, 260, 640, 480},  // narrow: the width decides
      {ScaleMode::kFit, 1, 1, 0, 0, 1, 1},
      // integer: 400 lines times whole factors, centred
      {ScaleMode::kInteger, 1067, 800, 0, 0, 1067, 800},
      {ScaleMode::kInteger, 1280, 1024, 106, 112, 1067, 800},
      {ScaleMode::kInteger, 1920, 1080, 426, 140, 1067, 800},
      {ScaleMode::kInteger, 1366, 768, 416, 184, 533, 400},
      {ScaleMode::kInteger, 2000, 400, 733, 0, 533, 400},
      {ScaleMode::kInteger, 400, 300, 0, 0, 400, 300},  // smaller than one factor: the largest 4:3 area
      {ScaleMode::kInteger, 640, 300, 120, 0, 400, 300},
      // stretch: the whole window
      {ScaleMode::kStretch, 1366, 768, 0, 0, 1366, 768},
      {ScaleMode::kStretch, 300, 900, 0, 0, 300, 900},
  };
  for (const auto& c : cases) {
    const PictureArea a = PictureAreaIn(c.window_w, c.window_h, c.mode);
    const auto where = ::testing::Message()
                       << static_cast<int>(c.mode) << " " << c.window_w << "x" << c.window_h;
    EXPECT_EQ(a.x, c.x) << where;
    EXPECT_EQ(a.y, c.y) << where;
    EXPECT_EQ(a.width, c.w) << where;
    EXPECT_EQ(a.height, c.h) << where;
  }
}

TEST(WindowPictureTest, OpensAtAWholeFactorOrFifteenSixteenthsOfTheDesktop) {
  const struct {
    ScaleMode mode;
    int usable_w, usable_h, w, h;
  } cases[] = {
      // A whole factor that fills two thirds of the height or more.
      {ScaleMode::kFit, 1920, 1080, 1067, 800},  // 800 of 1080 (720 is two thirds)
      {ScaleMode::kFit, 1920, 1050, 1067, 800},  // a 1080-line screen less its panel
      {ScaleMode::kFit, 1920, 800, 1067, 800},
      {ScaleMode::kFit, 1280, 1024, 1067, 800},
      {ScaleMode::kFit, 1200, 1200, 1067, 800},  // 800 is exactly two thirds of 1200
      {ScaleMode::kFit, 3840, 2100, 2667, 2000},
      // Less than that: the largest 4:3 size in 15/16 of the area.
      {ScaleMode::kFit, 1366, 768, 960, 720},  // 400 of 768: 720 = 768 * 15/16, 960 = 720 * 4/3
      {ScaleMode::kFit, 1024, 768, 960, 720},  // 960 = 1024 * 15/16 as well
      {ScaleMode::kFit, 1366, 740, 924, 693},  // a laptop's screen less its panel
      {ScaleMode::kFit, 1280, 720, 900, 675},
      {ScaleMode::kFit, 1201, 1201, 1125, 843},  // 800 falls short of two thirds of 1201
      {ScaleMode::kFit, 800, 1200, 750, 562},    // narrow: the width decides
      {ScaleMode::kFit, 500, 300, 375, 281},     // no whole factor fits
      {ScaleMode::kStretch, 1366, 768, 960, 720},
      {ScaleMode::kFit, 0, 0, 533, 400},  // the desktop cannot say: one factor
      // The integer mode keeps whole factors.
      {ScaleMode::kInteger, 1366, 768, 533, 400},
      {ScaleMode::kInteger, 1024, 768, 533, 400},
      {ScaleMode::kInteger, 1920, 1080, 1067, 800},
      {ScaleMode::kInteger, 500, 300, 533, 400},  // none fits: one factor
      {ScaleMode::kInteger, 0, 0, 533, 400},
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    OpeningWindowSize(c.usable_w, c.usable_h, c.mode, w, h);
    const auto where = ::testing::Message()
                       << static_cast<int>(c.mode) << " " << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(w, c.w) << where;
    EXPECT_EQ(h, c.h) << where;
  }
}

TEST(WindowPictureTest, LinesRepeatWholeAndChangedLinesMapToTheirOutputLines) {
  // Mode 13h at 800 lines: each of its lines is four output lines.
  int first = 0, last = 0;
  PictureScaler lines;
  lines.OutputLines(200, 800, 10, 10, first, last);
  EXPECT_EQ(first, 40);
  EXPECT_EQ(last, 43);
  lines.OutputLines(400, 400, 0, 399, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 399);
  // At 768 lines a line's neighbours mix into the output lines at its
  // edges: those are redrawn too.
  lines.OutputLines(200, 768, 10, 10, first, last);
  EXPECT_LE(first, 10 * 768 / 200);
  EXPECT_GE(last, 11 * 768 / 200 - 1);
  EXPECT_LE(last - first, 5);

  Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.rgb.assign(320 * 200 * 3, 0);
  for (int x = 0; x < 320; ++x) frame.rgb[(5 * 320 + x) * 3 + 1] = 200;  // line 5 green
  const int w = 1067, h = 800;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
  PictureScaler scaler;
  scaler.Scale(frame, w, h, 0, h - 1, out.data(), w * 4, PixelLayout{16, 8, 0});
  for (int y = 18; y < 26; ++y) {
    const uint32_t expected = y >= 20 && y < 24 ? 200u << 8 : 0u;
    EXPECT_EQ(out[static_cast<size_t>(y) * w + 500], expected) << y;
    EXPECT_EQ(out[static_cast<size_t>(y) * w], expected) << y;
    EXPECT_EQ(out[static_cast<size_t>(y) * w + w - 1], expected) << y;
  }
}

TEST(WindowPictureTest, DotsBlendAcross) {
  // A white dot between black ones, scaled down, still shows at half its
  // brightness or more, and only next to where it was.
  Frame frame;
  frame.width = 720;
  frame.height = 400;
  frame.rgb.assign(720 * 400 * 3, 0);
  for (int c = 0; c < 3; ++c) frame.rgb[360 * 3 + c] = 255;
  const int w = 533;
  std::vector<uint32_t> out(static_cast<size_t>(w) * 400, 0);
  PictureScaler scaler;
  scaler.Scale(frame, w, 400, 0, 0, out.data(), w * 4, PixelLayout{16, 8, 0});
  uint32_t brightest = 0;
  for (int x = 0; x < w; ++x) {
    const uint32_t blue = out[x] & 0xFF;
    if (x < 264 || x > 268) {
      EXPECT_EQ(blue, 0u) << x;
    }
    brightest = std::max(brightest, blue);
  }
  EXPECT_GE(brightest, 128u);
}

TEST(WindowPictureTest, StrokesOfEqualWidthKeepEqualWeightAtAnySize) {
  // A one-dot stroke every nine dots across (a glyph's vertical strokes)
  // and every sixteen lines down (its horizontal ones).
  Frame frame;
  frame.width = 720;
  frame.height = 400;
  frame.rgb.assign(720 * 400 * 3, 0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      if (x % 9 == 4 || y % 16 == 8) {
        for (int c = 0; c < 3; ++c) frame.rgb[(y * 720 + x) * 3 + c] = 255;
      }
    }
  }
  for (const auto& size :
       {std::pair{1024, 768}, std::pair{1440, 1080}, std::pair{667, 500}, std::pair{1067, 800}}) {
    const int w = size.first, h = size.second;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    PictureScaler scaler;
    scaler.Scale(frame, w, h, 0, h - 1, out.data(), w * 4, PixelLayout{16, 8, 0});
    const double across = w / 720.0, down = h / 400.0;
    // Across, on a line between horizontal strokes.
    const int y = static_cast<int>(12 * down);
    std::vector<uint32_t> line(out.begin() + static_cast<size_t>(y) * w,
                               out.begin() + static_cast<size_t>(y + 1) * w);
    // Strokes far from the picture's edges, each in a window of its own.
    for (int i = 1; i < 78; ++i) {
      const int from = static_cast<int>(i * 9 * across), to = static_cast<int>((i + 1) * 9 * across);
      double sum = 0, brightest = 0;
      for (int x = from; x < to; ++x) {
        sum += (line[x] & 0xFF) / 255.0;
        brightest = std::max(brightest, (line[x] & 0xFF) / 255.0);
      }
      EXPECT_NEAR(sum, across, 0.1) << w << "x" << h << " stroke " << i;
      // Never a stroke of less than one full dot where the picture grows.
      if (across >= 1) {
        EXPECT_GE(brightest, 0.7) << w << "x" << h << " stroke " << i;
      }
    }
    // Down, in a column between vertical strokes.
    const int x = static_cast<int>(7 * across);
    for (int i = 1; i < 24; ++i) {
      const int from = static_cast<int>(i * 16 * down), to = static_cast<int>((i + 1) * 16 * down);
      double sum = 0;
      for (int yy = from; yy < to; ++yy) sum += (out[static_cast<size_t>(yy) * w + x] & 0xFF) / 255.0;
      EXPECT_NEAR(sum, down, 0.1) << w << "x" << h << " line " << i;
    }
  }
}

TEST(WindowPictureTest, WholeFactorsFirstSoOnlyEdgesMix) {
  // At 1440 x 1080 the 720 dots are doubled exactly, and each of the 400
  // lines is doubled and then spread over 1.35: an output line mixes two
  // source lines only where they meet, so every source line keeps at
  // least one output line of its own colour.
  Frame frame;
  frame.width = 720;
  frame.height = 400;
  frame.rgb.assign(720 * 400 * 3, 0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) frame.rgb[(y * 720 + x) * 3] = static_cast<uint8_t>((x + y) % 2 ? 250 : 10);
  }
  const int w = 1440, h = 1080;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
  PictureScaler scaler;
  scaler.Scale(frame, w, h, 0, h - 1, out.data(), w * 4, PixelLayout{0, 8, 16});
  std::vector<int> pure_lines(400, 0);
  int mixed = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t first = out[static_cast<size_t>(y) * w] & 0xFF;
    // Across, pairs of equal dots: nothing mixed.
    for (int x = 0; x < w; x += 2) {
      EXPECT_EQ(out[static_cast<size_t>(y) * w + x], out[static_cast<size_t>(y) * w + x + 1])
          << x << "," << y;
    }
    if (first == 10 || first == 250) {
      ++pure_lines[static_cast<size_t>(y) * 400 / h];
    } else {
      ++mixed;
    }
  }
  for (int line = 0; line < 400; ++line) EXPECT_GE(pure_lines[line], 1) << line;
  EXPECT_LE(mixed, 400);
}

// A changed block of dots scaled alone, over the picture scaled before the
// change, gives the picture scaled whole after it, at every window size the
// window takes and wherever the block lies.
TEST(WindowPictureTest, AChangedBlockScaledAloneMatchesTheWholePicture) {
  const struct { int width, height; } sizes[] = {{533, 400}, {1067, 800}, {400, 300}, {1600, 1200}};
  const struct {
    int x0, y0, x1, y1;  // source dots, inclusive
  } blocks[] = {{0, 0, 8, 15}, {711, 384, 719, 399}, {351, 192, 359, 207}, {9, 16, 161, 47}};
  for (const auto& size : sizes) {
    for (const auto& block : blocks) {
      Frame frame;
      frame.width = 720;
      frame.height = 400;
      frame.rgb.resize(720 * 400 * 3);
      for (size_t i = 0; i < frame.rgb.size(); ++i) frame.rgb[i] = static_cast<uint8_t>(i * 7 + i / 2160);
      PictureScaler scaler;
      const int pitch = size.width * 4;
      std::vector<uint32_t> shown(static_cast<size_t>(size.width) * size.height);
      scaler.Scale(frame, size.width, size.height, 0, size.height - 1, shown.data(), pitch, PixelLayout{});
      for (int y = block.y0; y <= block.y1; ++y) {
        for (int x = block.x0; x <= block.x1; ++x) {
          for (int c = 0; c < 3; ++c) frame.rgb[(static_cast<size_t>(y) * 720 + x) * 3 + c] ^= 0xA5;
        }
      }
      int first = 0, last = 0, left = 0, right = 0;
      scaler.OutputLines(400, size.height, block.y0, block.y1, first, last);
      scaler.OutputColumns(720, size.width, block.x0, block.x1, left, right);
      scaler.ScaleArea(frame, size.width, size.height, first, last, left, right, shown.data(), pitch,
                       PixelLayout{});
      std::vector<uint32_t> whole(shown.size());
      scaler.Scale(frame, size.width, size.height, 0, size.height - 1, whole.data(), pitch, PixelLayout{});
      EXPECT_TRUE(shown == whole) << size.width << "x" << size.height << " block at " << block.x0 << ","
                                  << block.y0;
    }
  }
}

}  // namespace
