// Scaling the frame to the window's 4:3 picture.
#include <algorithm>

#include <gtest/gtest.h>

#include "window_picture.h"

namespace {

TEST(WindowPictureTest, AreaIsFourByThreeWithWholeLineFactors) {
  const struct {
    int window_w, window_h;
    int x, y, w, h;
  } cases[] = {
      {1067, 800, 0, 0, 1067, 800},     // two lines a VGA line
      {1280, 1024, 106, 112, 1067, 800},
      {1920, 1080, 426, 140, 1067, 800},
      {800, 600, 133, 100, 533, 400},
      {2000, 400, 733, 0, 533, 400},
      {400, 300, 0, 0, 400, 300},      // smaller than one factor: the largest 4:3 area
      {640, 300, 120, 0, 400, 300},
  };
  for (const auto& c : cases) {
    const PictureArea a = PictureAreaIn(c.window_w, c.window_h);
    EXPECT_EQ(a.x, c.x) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(a.y, c.y) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(a.width, c.w) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(a.height, c.h) << c.window_w << "x" << c.window_h;
  }
}

TEST(WindowPictureTest, LinesRepeatWholeAndChangedLinesMapToTheirOutputLines) {
  // Mode 13h at 800 lines: each of its lines is four output lines.
  int first = 0, last = 0;
  PictureScaler::OutputLines(200, 800, 10, 10, first, last);
  EXPECT_EQ(first, 40);
  EXPECT_EQ(last, 43);
  PictureScaler::OutputLines(400, 400, 0, 399, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 399);

  Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.rgb.assign(320 * 200 * 3, 0);
  for (int x = 0; x < 320; ++x) frame.rgb[(5 * 320 + x) * 3 + 1] = 200;   // line 5 green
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

}  // namespace
