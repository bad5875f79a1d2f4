// The 320x200 miniature: patterns, blends, erase colours and the picture
// area's scrolling, driven on a pixel buffer of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi_interpreter.h"
#include "displays.h"

using namespace ombrisk;

namespace {

struct MiniScreen {
  MiniScreen() : pixels(64000, 0xEE) { display = mini_display(pixels.data()); }
  void feed(std::string_view bytes) {
    interpret_block(state, display, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  uint8_t top(int row, int column) const { return pixels[2 * row * 320 + mini_left + column]; }
  uint8_t bottom(int row, int column) const { return pixels[(2 * row + 1) * 320 + mini_left + column]; }
  std::vector<uint8_t> pixels;
  DisplayOperations display;
  AnsiState state;
};

std::string esc(std::string_view rest) { return "\x1b[" + std::string(rest); }

TEST(MiniDraw, PatternsAndBlends) {
  struct Case {
    std::string colours;  // an SGR string
    uint8_t character;
    int top;
    int bottom;
  } cases[] = {
      {"0;1;31", 219, 12, 12},     // full block: both pixels ink
      {"0;1;34;44", 176, 73, 73},  // light shade: weak blend 9 + 32 + 32
      {"0;37;47", 178, 247, 247},  // dark shade: strong blend 7 + 224 + 16
      {"0;1;31;47", 176, 12, 12},  // weak blend on 7 wraps to the plain colour
      {"0;1;37;41", 177, 16 + 128 + 15, 16 + 128 + 15},
      {"0;32;44", 220, 1, 2},  // lower half block
      {"0;32;44", 223, 2, 1},  // upper half block
      {"0;32;44", 'a', 1, 2},  // lower case: the bottom pixel
      {"0;32;44", 'A', 2, 2},  // capitals: both
      {"0;32;44", ' ', 1, 1},  // space: paper
      {"0;32;44", 221, 2 + 32 + 32, 2 + 32 + 32},
      {"0;32;44", '_', 1, 2},
      {"0;32;44", '`', 2, 1},
      {"0;5;32;44", 219, 2, 2},  // the blink bit plays no part
      {"0;5;32;44", ' ', 1, 1},
      {"0;32;44", 0, 1, 1},  // character 0: paper
      {"0;32;44", 3, 2, 2},  // characters 1 to 31: ink
  };
  for (const Case& c : cases) {
    MiniScreen screen;
    screen.feed(esc(c.colours + "m") + "\x1b" + std::string(1, static_cast<char>(c.character)));
    EXPECT_EQ(screen.top(0, 0), c.top) << c.colours << " on " << int(c.character);
    EXPECT_EQ(screen.bottom(0, 0), c.bottom) << c.colours << " on " << int(c.character);
    EXPECT_EQ(screen.top(0, 1), 0xEE);
  }
}

TEST(MiniErase, TheWholeScreenTakesTheBackgroundWithTheBlinkBit) {
  struct Case {
    std::string colours;
    int colour;
  } cases[] = {{"44", 1}, {"5;44", 9}, {"0", 0}, {"5;47", 15}};
  for (const Case& c : cases) {
    MiniScreen screen;
    screen.feed("xx" + esc(c.colours + "m") + esc("2J"));
    for (size_t i = 0; i < screen.pixels.size(); i += 997) ASSERT_EQ(screen.pixels[i], c.colour) << c.colours;
    EXPECT_EQ(screen.state.row, 0);
    EXPECT_EQ(screen.state.column, 0);
  }
}

TEST(MiniErase, ALineTakesThePaperColour) {
  MiniScreen screen;
  screen.feed(esc("3;11H") + esc("5;45m") + esc("K"));
  EXPECT_EQ(screen.top(2, 9), 0xEE);
  EXPECT_EQ(screen.top(2, 10), 5);
  EXPECT_EQ(screen.bottom(2, 79), 5);
  EXPECT_EQ(screen.pixels[4 * 320 + 200], 0xEE);  // right margin untouched
}

TEST(MiniErase, OnThePendingRowChangesNothing) {
  MiniScreen screen;
  screen.feed(esc("100;80H") + "x");
  ASSERT_EQ(screen.state.row, 100);
  const std::vector<uint8_t> before = screen.pixels;
  screen.feed(esc("41m") + esc("K"));
  EXPECT_EQ(screen.pixels, before);
}

TEST(MiniScroll, MovesThePictureAreaTwoPixelRowsAndBlanksTheBottom) {
  MiniScreen screen;
  // 101 text rows, each ended by a line end: the picture scrolls twice.
  std::string text = esc("1;31;44m");
  for (int r = 0; r < 101; ++r) text += std::string(1, static_cast<char>(r % 2 ? 219 : ' ')) + "\r\n";
  screen.feed(text);
  EXPECT_EQ(screen.top(0, 0), 1);      // file row 2, a space on blue
  EXPECT_EQ(screen.top(1, 0), 12);     // file row 3, a block
  EXPECT_EQ(screen.bottom(98, 0), 1);  // file row 100
  EXPECT_EQ(screen.top(99, 0), 0);     // freed rows are black
  EXPECT_EQ(screen.bottom(99, 79), 0);
  EXPECT_EQ(screen.pixels[0], 0xEE);  // the margins did not move
  EXPECT_EQ(screen.pixels[199 * 320 + 319], 0xEE);
}

TEST(MiniTab, MovesOnePixelForEachColumn) {
  MiniScreen screen;
  screen.feed("\t\xdb");
  EXPECT_EQ(screen.top(0, 7), 0xEE);
  EXPECT_EQ(screen.top(0, 8), 7);
}

// The standard colours, and for paper b and ink f the strong blend at
// 16 + 32b + f and the weak blend at 32 + 32b + f, black counting as
// (5, 5, 5) when b is 0; entries 22 and 56 are the two exceptions.
TEST(MiniPalette, FollowsTheBlendRuleEntryByEntry) {
  const int c[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  int expected[256][3];
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) expected[i][k] = c[i][k];
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 16; ++f) {
      for (int k = 0; k < 3; ++k) {
        const int fg = (b == 0 && f == 0) ? 5 : c[f][k];
        const int bg = b == 0 ? 5 : c[b][k];
        expected[16 + 32 * b + f][k] = (3 * fg + bg) / 4;
        if (b < 7) expected[32 + 32 * b + f][k] = (fg + 3 * bg) / 4;
      }
    }
  }
  expected[22][2] = 0;
  expected[56][2] = 42;
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(MiniPalette[3 * i + k], expected[i][k]) << "entry " << i << " component " << k;
  }
  // The two stand apart from the rule as stated.
  EXPECT_EQ(MiniPalette[3 * 73 + 2], 47);
}

TEST(MiniPattern, TheShapesTheCharactersStandFor) {
  struct Case {
    int first, last, pattern;
  } cases[] = {{'A', 'Z', 3},  {'0', '9', 3},  {'a', 'z', 1}, {219, 219, 3},  {220, 220, 1},  {223, 223, 2},
               {176, 176, 11}, {177, 177, 15}, {178, 178, 7}, {221, 222, 11}, {240, 255, 11}, {' ', ' ', 0}};
  for (const Case& c : cases) {
    for (int ch = c.first; ch <= c.last; ++ch)
      EXPECT_EQ(MiniPattern[ch - 32], c.pattern) << "character " << ch;
  }
}

}  // namespace
