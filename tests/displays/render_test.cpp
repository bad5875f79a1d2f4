// The VGA renderer against hand-made adapter states.
#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapter_state.h"
#include "shown_state.h"
#include "vga_render.h"

namespace {

// Entry n takes bytes 3n to 3n + 2 of the DAC, so entry 62 reads bytes 186 to 188.
// DacValuesScaleWithRounding checks Dac6To8 itself against fixed numbers.
std::array<uint8_t, 3> DacRgb(const AdapterState& a, int entry) {
  return {Dac6To8(a.dac[entry * 3]), Dac6To8(a.dac[entry * 3 + 1]), Dac6To8(a.dac[entry * 3 + 2])};
}

std::array<uint8_t, 3> Pixel(const Frame& f, int x, int y) {
  // Pixels lie row by row, three bytes each, with no padding between rows: in a 720-wide frame x =
  // 35, y = 1 starts at byte (720 + 35) * 3 = 2265. The range is not checked, so callers must stay
  // inside the frame.
  const uint8_t* p = f.rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
  return {p[0], p[1], p[2]};
}

TEST(RenderTest, DacValuesScaleWithRounding) {
  // Scaling by 255 / 63 puts 32 at 129.5 and 62 at 250.95, so these two tell rounding from
  // truncation, which would give 129 and 250.
  const int cases[][2] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(Dac6To8(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

TEST(RenderTest, NinthDotRepeatsTheEighthOnlyForLineDrawingCharacters) {
  // 0xC0 and 0xDF are the two ends of the range that repeats the dot; 0xBF and 0xE0 lie just
  // outside it.
  const struct {
    uint8_t code;
    bool ninth_is_foreground;
  } cases[] = {{0xBF, false}, {0xC0, true}, {0xC4, true}, {0xDF, true}, {0xE0, false}, {'A', false}};
  for (const auto& c : cases) {
    AdapterState a;
    a.Put(3, 0, c.code, 0x1E);
    a.Glyph(c.code, 0, 0x01);
    Frame f;
    RenderFrame(a.video, true, f);
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 400);
    const auto fg = DacRgb(a, 62), bg = DacRgb(a, 1);
    // Cells are nine dots wide, so column 3 begins at x = 27 and its eighth and ninth dots are x =
    // 34 and 35.
    EXPECT_EQ(Pixel(f, 3 * 9 + 7, 0), fg) << int(c.code);
    EXPECT_EQ(Pixel(f, 3 * 9 + 8, 0), c.ninth_is_foreground ? fg : bg) << int(c.code);
    EXPECT_EQ(Pixel(f, 3 * 9 + 6, 0), bg) << int(c.code);
  }
}

TEST(RenderTest, GlyphBitSevenIsTheLeftmostDot) {
  AdapterState a;
  a.Put(0, 1, 'x', 0x0F);
  a.Glyph('x', 5, 0x80);
  Frame f;
  RenderFrame(a.video, true, f);
  EXPECT_EQ(Pixel(f, 0, 16 + 5), DacRgb(a, 63));
  EXPECT_EQ(Pixel(f, 1, 16 + 5), DacRgb(a, 0));
  EXPECT_EQ(Pixel(f, 0, 16 + 4), DacRgb(a, 0));
}

TEST(RenderTest, ColoursGoThroughTheAttributePaletteThenTheDac) {
  // Colour 6 is DAC entry 20 and colours 8-15 entries 56-63; a changed
  // palette register moves the colour with it.
  AdapterState a;
  a.Put(0, 0, ' ', 0x60);
  a.Glyph('#', 0, 0xFF);
  a.Put(2, 0, '#', 0x09);
  a.Put(3, 0, '#', 0x03);
  a.palette[3] = 40;
  Frame f;
  RenderFrame(a.video, true, f);
  EXPECT_EQ(Pixel(f, 0, 0), DacRgb(a, 20));
  EXPECT_EQ(Pixel(f, 2 * 9, 0), DacRgb(a, 57));
  EXPECT_EQ(Pixel(f, 3 * 9, 0), DacRgb(a, 40));
}

TEST(RenderTest, BlinkHidesTheForegroundInTheOffPhaseOnly) {
  AdapterState a;
  a.Glyph('#', 0, 0xFF);
  a.Put(0, 0, '#', 0xF9);  // blinking light blue on colour 7, not 15
  a.Put(1, 0, '#', 0x79);  // the same without the blink bit
  for (bool on : {true, false}) {
    Frame f;
    RenderFrame(a.video, on, f);
    EXPECT_EQ(Pixel(f, 0, 0), on ? DacRgb(a, 57) : DacRgb(a, 7)) << on;
    EXPECT_EQ(Pixel(f, 9, 0), DacRgb(a, 57)) << on;
    EXPECT_EQ(Pixel(f, 0, 1), DacRgb(a, 7)) << on;
  }
}

TEST(RenderTest, CursorShowsInItsCellsForegroundInTheOnPhase) {
  const struct {
    uint8_t start, end;
    int cell_height;
    // In 16-line cells a shape given in 8-line terms ends at (end + 1) * 2 - 1: 5,6 ends at 13 and
    // 0,7 at 15. The two-line shape 5,6 stays two lines high, starting at 12 and not at 11.
    int first, last;  // lines covered, first > last for none
  } cases[] = {
      {5, 6, 16, 12, 13},                        // the shown shape, stretched from 8-line terms
      {6, 7, 16, 14, 15},                        // the mode-set shape: an underline
      {0, 7, 16, 1, 15},  {11, 13, 16, 11, 13},  // already in 16-line terms
      {5, 6, 8, 5, 6},    {0x26, 7, 16, 1, 0},   // bit 5: hidden
      {7, 3, 8, 1, 0},                           // start after end: none
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.video.char_height = c.cell_height;
    // Rows and cell height change together so that the text still fills 400 lines: 50 * 8 or 25 *
    // 16.
    a.video.rows = c.cell_height == 8 ? 50 : 25;
    a.video.cursor_start = c.start;
    a.video.cursor_end = c.end;
    a.video.cursor_column = 4;
    a.video.cursor_row = 2;
    a.Put(4, 2, ' ', 0x1C);
    for (bool on : {true, false}) {
      Frame f;
      RenderFrame(a.video, on, f);
      for (int line = 0; line < c.cell_height; ++line) {
        const bool covered = on && line >= c.first && line <= c.last;
        // x = 44 is the ninth dot of column 4. A space leaves it background, so foreground 12, DAC
        // entry 60, can come only from a cursor drawn the full nine dots wide.
        EXPECT_EQ(Pixel(f, 4 * 9 + 8, 2 * c.cell_height + line), covered ? DacRgb(a, 60) : DacRgb(a, 1))
            << int(c.start) << "," << int(c.end) << " line " << line << " on " << on;
      }
    }
  }
}

TEST(RenderTest, FiftyRowsUseEightLineCells) {
  AdapterState a;
  a.video.rows = 50;
  a.video.char_height = 8;
  a.Glyph('a', 0, 0xFF);
  a.Glyph('a', 8, 0xFF);  // past the cell: never shown
  a.Put(0, 49, 'a', 0x0E);
  a.Put(0, 1, 'a', 0x0E);
  Frame f;
  RenderFrame(a.video, true, f);
  EXPECT_EQ(Pixel(f, 0, 49 * 8), DacRgb(a, 62));
  EXPECT_EQ(Pixel(f, 0, 8), DacRgb(a, 62));
  EXPECT_EQ(Pixel(f, 0, 16), DacRgb(a, 0));
  EXPECT_EQ(Pixel(f, 0, 399), DacRgb(a, 0));
}

TEST(RenderTest, Mode13hMapsEachPixelThroughTheDac) {
  AdapterState a;
  a.video.mode = 0x13;
  // The product wraps at 256, so pixel 319 holds 2233 mod 256 = 185 and pixel 320 holds 192. A
  // picture shifted by one pixel or one row would therefore not match.
  for (int i = 0; i < 64000; ++i) a.pixels[i] = static_cast<uint8_t>(i * 7);
  Frame f;
  RenderFrame(a.video, false, f);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  for (int i : {0, 1, 319, 320, 31999, 63999}) {
    EXPECT_EQ(Pixel(f, i % 320, i / 320), DacRgb(a, static_cast<uint8_t>(i * 7))) << i;
  }
}

// A display that saw a few cells change draws only those cells into the
// frame it showed; the result must be the frame drawn whole.
TEST(RenderTest, ChangedCellsDrawnAloneGiveTheWholeFrame) {
  // Moving the cursor may touch two cells, the one it leaves and the one it enters; a blink flip
  // may touch all 80 * 25 = 2000.
  struct Case {
    const char* name;
    void (*change)(AdapterState&, bool& blink_on);
    size_t most_cells;  // at most this many cells drawn
  } cases[] = {
      {"a character", [](AdapterState& a, bool&) { a.text[(3 * 80 + 5) * 2] ^= 0x55; }, 1},
      {"an attribute", [](AdapterState& a, bool&) { a.text[(3 * 80 + 5) * 2 + 1] ^= 0x21; }, 1},
      {"the last cell", [](AdapterState& a, bool&) { a.text[(24 * 80 + 79) * 2] ^= 0x0F; }, 1},
      {"the cursor's place",
       [](AdapterState& a, bool&) { a.video.cursor_row = 0, a.video.cursor_column = 79; }, 2},
      {"the cursor's shape", [](AdapterState& a, bool&) { a.video.cursor_start = 0; }, 2},
      {"the blink phase", [](AdapterState&, bool& blink_on) { blink_on = !blink_on; }, 2000},
  };
  for (const Case& c : cases) {
    AdapterState a;
    a.MakeBusy(3);
    bool blink_on = true;
    Frame shown_frame;
    RenderFrame(a.video, blink_on, shown_frame);
    ShownState shown;
    // This has to come before the change and take the phase the frame was drawn in, because
    // ChangedCells compares the later state with it.
    Remember(shown, a.video, blink_on);
    c.change(a, blink_on);
    std::vector<int> cells;
    ASSERT_TRUE(ChangedCells(shown, a.video, blink_on, cells)) << c.name;
    EXPECT_GE(cells.size(), 1u) << c.name;
    EXPECT_LE(cells.size(), c.most_cells) << c.name;
    RenderTextCells(a.video, blink_on, cells, shown_frame);
    Frame whole;
    RenderFrame(a.video, blink_on, whole);
    EXPECT_TRUE(shown_frame.rgb == whole.rgb) << c.name;
  }
}

TEST(RenderTest, ChangesBeyondTheCellsAskForTheWholeFrame) {
  const struct {
    const char* name;
    void (*change)(AdapterState&);
  } cases[] = {
      {"a glyph", [](AdapterState& a) { a.font[65 * 32 + 3] ^= 1; }},
      {"a DAC entry", [](AdapterState& a) { a.dac[7] ^= 1; }},
      {"the attribute palette", [](AdapterState& a) { a.palette[3] ^= 1; }},
      {"the rows", [](AdapterState& a) { a.video.rows = 50, a.video.char_height = 8; }},
      {"the mode", [](AdapterState& a) { a.video.mode = 0x13; }},
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.MakeBusy(3);
    ShownState shown;
    Remember(shown, a.video, true);
    c.change(a);
    std::vector<int> cells;
    EXPECT_FALSE(ChangedCells(shown, a.video, true, cells)) << c.name;
  }
}

TEST(RenderTest, PngHoldsTheFrame) {
  AdapterState a;
  a.video.mode = 0x13;
  for (int i = 0; i < 64000; ++i) a.pixels[i] = static_cast<uint8_t>(i);
  Frame f;
  RenderFrame(a.video, true, f);
  const std::string path = testing::TempDir() + "render_test.png";
  std::string error;
  ASSERT_TRUE(WritePng(f, path, error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  // The format is set after the header is read, which fills in the image fields, and before
  // PNG_IMAGE_SIZE, which depends on it: 320 * 200 * 3 = 192000 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, f.rgb);
  std::remove(path.c_str());

  EXPECT_FALSE(WritePng(f, std::string("/nonexistent-folder/x.png"), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
