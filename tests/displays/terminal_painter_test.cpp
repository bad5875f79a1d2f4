// The terminal's cell painter: adapter states in, cells and escape
// sequences out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapter_state.h"
#include "terminal_painter.h"
#include "vga_render.h"

namespace {

Rgb Entry(const AdapterState& a, int entry) {
  return Rgb{Dac6To8(a.dac[entry * 3]), Dac6To8(a.dac[entry * 3 + 1]), Dac6To8(a.dac[entry * 3 + 2])};
}

// The colour of text colour `c` (0-15) through the attribute palette.
Rgb TextColour(const AdapterState& a, int c) { return Entry(a, a.palette[c]); }

const TerminalCell& At(const std::vector<TerminalCell>& cells, int columns, int column, int row) {
  return cells[static_cast<size_t>(row) * columns + column];
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TerminalPainterTest, TextCellsShowTheirCharacterInTheirColours) {
  const struct {
    uint8_t code, attribute;
    bool blink_on;
    char32_t shown;
    int fg, bg;
  } cases[] = {
      {'A', 0x1E, true, U'A', 14, 1},
      {0xC4, 0x70, true, U'\u2500', 0, 7},     // code page 437 as Unicode
      {0x00, 0x07, true, U' ', 7, 0},          // codes 0 and 255 show blank
      {0xFF, 0x07, true, U' ', 7, 0},
      {'B', 0x9F, true, U'B', 15, 1},          // bit 7 is blink, not a bright background
      {'B', 0x9F, false, U' ', 15, 1},         // hidden in the blink's off phase
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.Put(3, 2, c.code, c.attribute);
    const auto cells = PaintCells(a.video, c.blink_on, 80, 25);
    ASSERT_EQ(cells.size(), 80u * 25u);
    const TerminalCell& cell = At(cells, 80, 3, 2);
    EXPECT_EQ(cell.character, c.shown) << int(c.code);
    EXPECT_EQ(cell.fg, TextColour(a, c.fg)) << int(c.code);
    EXPECT_EQ(cell.bg, TextColour(a, c.bg)) << int(c.code);
  }
}

TEST(TerminalPainterTest, TerminalsOfOtherSizesShowWhatFits) {
  AdapterState a;
  a.Put(79, 24, 'Z', 0x07);
  a.Put(10, 5, 'Q', 0x07);
  const auto small = PaintCells(a.video, true, 40, 10);
  ASSERT_EQ(small.size(), 40u * 10u);
  EXPECT_EQ(At(small, 40, 10, 5).character, U'Q');
  const auto large = PaintCells(a.video, true, 100, 30);
  EXPECT_EQ(At(large, 100, 79, 24).character, U'Z');
  // Beyond the adapter's 80 x 25 the terminal is black.
  EXPECT_EQ(At(large, 100, 90, 27), TerminalCell{});
}

TEST(TerminalPainterTest, GraphicsShowAsHalfBlocksInTheirShape) {
  AdapterState a;
  a.video.mode = kGraphicsMode;
  // The top half of the picture in entry 1, the bottom half in entry 2.
  for (int i = 0; i < kGraphicsBytes; ++i) a.pixels[i] = i < kGraphicsBytes / 2 ? 1 : 2;
  const auto cells = PaintCells(a.video, true, 80, 25);
  // 50 dots high and 66 wide keep the 4:3 shape, centred across.
  EXPECT_EQ(At(cells, 80, 6, 0), TerminalCell{});
  EXPECT_EQ(At(cells, 80, 7, 0).character, U'\u2580');
  EXPECT_EQ(At(cells, 80, 72, 0).character, U'\u2580');
  EXPECT_EQ(At(cells, 80, 73, 0), TerminalCell{});
  EXPECT_EQ(At(cells, 80, 40, 0).fg, Entry(a, 1));
  EXPECT_EQ(At(cells, 80, 40, 24).bg, Entry(a, 2));
}

TEST(TerminalPainterTest, OnlyChangedCellsAreSentAgain) {
  AdapterState a;
  a.Put(0, 0, 'H', 0x07);
  a.Put(1, 0, 'i', 0x07);
  TerminalPainter painter;
  const std::string first = painter.Update(PaintCells(a.video, true, 80, 25), 80, 25, a.video);
  // The first picture clears the terminal and sends every cell but the
  // last, whose writing would scroll some terminals; the pen's colours are
  // set once for a run of cells in the same colours.
  EXPECT_EQ(first.find("\x1b[0m\x1b[48;2;0;0;0m\x1b[2J"), 0u);
  EXPECT_EQ(first.find("\x1b[1;1H\x1b[38;2;"), 4u + 13u + 4u + 6u);
  EXPECT_NE(first.find("mHi "), std::string::npos);
  EXPECT_EQ(Count(first, "\x1b[38;2;"), 1u);
  EXPECT_EQ(Count(first, "\x1b[48;2;"), 2u);   // the clear's black, then the cells'
  EXPECT_EQ(Count(first, ";1H"), 25u);          // a move to the start of each row
  EXPECT_EQ(first.find("\x1b[?25h"), std::string::npos);   // the cursor stays hidden

  EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 25), 80, 25, a.video), "\x1b[?25l");

  a.Put(40, 10, '*', 0x4F);
  const std::string change = painter.Update(PaintCells(a.video, true, 80, 25), 80, 25, a.video);
  const Rgb fg = TextColour(a, 15), bg = TextColour(a, 4);
  const std::string expected = "\x1b[?25l\x1b[11;41H\x1b[38;2;" + std::to_string(fg.r) + ";" + std::to_string(fg.g) +
                               ";" + std::to_string(fg.b) + "m\x1b[48;2;" + std::to_string(bg.r) + ";" +
                               std::to_string(bg.g) + ";" + std::to_string(bg.b) + "m*";
  EXPECT_EQ(change, expected);

  painter.Forget();
  EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 25), 80, 25, a.video).find("\x1b[0m\x1b[48;2;0;0;0m\x1b[2J"), 0u);
}

TEST(TerminalPainterTest, TheCursorShowsInItsShapeWhereTheAdapterHasIt) {
  const struct {
    uint8_t start;
    int row;
    const char* shape;   // sent with the first picture only; "" for none
    bool shown;
  } cases[] = {
      {0x06, 2, "\x1b[3 q", true},    // an underline
      {0x00, 2, "\x1b[1 q", true},    // a block
      {0x26, 2, "", false},           // bit 5: hidden
      {0x06, 30, "", false},          // off the screen
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.video.cursor_start = c.start;
    a.video.cursor_column = 4;
    a.video.cursor_row = c.row;
    TerminalPainter painter;
    const std::string first = painter.Update(PaintCells(a.video, true, 80, 25), 80, 25, a.video);
    const std::string shown = c.shown ? "\x1b[3;5H\x1b[?25h" : "";
    EXPECT_EQ(first.substr(first.size() - std::string(c.shape).size() - shown.size()), c.shape + shown)
        << int(c.start);
    EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 25), 80, 25, a.video), "\x1b[?25l" + shown)
        << int(c.start);
  }
}

TEST(TerminalPainterTest, TheLastScreenLeavesItsRowsAboveTheCursor) {
  AdapterState a;
  a.text.assign(a.text.size(), 0);   // black on black, as a cleared screen
  a.dac[0] = a.dac[1] = a.dac[2] = 0;
  a.Put(0, 0, 'O', 0x07);
  a.Put(1, 0, 'K', 0x07);
  a.Put(2, 2, '!', 0x07);
  a.Put(5, 6, 'x', 0x07);           // below the cursor: left out
  a.video.cursor_row = 4;
  const std::string left = ScreenLeftBehind(a.video);
  EXPECT_EQ(Count(left, "\r\n"), 3u);   // rows 1 to 3, the blank row between kept
  EXPECT_NE(left.find('O'), std::string::npos);
  EXPECT_NE(left.find("!\x1b[0m\r\n"), std::string::npos);   // trailing blanks dropped
  EXPECT_EQ(left.find('x'), std::string::npos);
  a.video.mode = kGraphicsMode;
  EXPECT_EQ(ScreenLeftBehind(a.video), "");
}

}  // namespace
