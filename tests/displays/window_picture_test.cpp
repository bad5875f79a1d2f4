// Scaling the frame to the window's 4:3 picture.
#include <algorithm>
#include <vector>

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


// A changed block of dots scaled alone, over the picture scaled before the
// change, gives the picture scaled whole after it, at every window size the
// window takes and wherever the block lies.
TEST(WindowPictureTest, AChangedBlockScaledAloneMatchesTheWholePicture) {
  const struct {
    int width, height;
  } sizes[] = {{533, 400}, {1067, 800}, {400, 300}, {1600, 1200}};
  const struct {
    int x0, y0, x1, y1;   // source dots, inclusive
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
      PictureScaler::OutputLines(400, size.height, block.y0, block.y1, first, last);
      scaler.OutputColumns(720, size.width, block.x0, block.x1, left, right);
      scaler.ScaleArea(frame, size.width, size.height, first, last, left, right, shown.data(), pitch, PixelLayout{});
      std::vector<uint32_t> whole(shown.size());
      scaler.Scale(frame, size.width, size.height, 0, size.height - 1, whole.data(), pitch, PixelLayout{});
      EXPECT_TRUE(shown == whole) << size.width << "x" << size.height << " block at " << block.x0 << "," << block.y0;
    }
  }
}

}  // namespace
