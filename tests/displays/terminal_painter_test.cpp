// The terminal's cell painter: adapter states in, cells and escape
// sequences out.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapter_state.h"
#include "cp437.h"
#include "terminal_painter.h"
#include "vga_render.h"

namespace {

Rgb Entry(const AdapterState& a, int entry) {
  return Rgb{Dac6To8(a.dac[entry * 3]), Dac6To8(a.dac[entry * 3 + 1]), Dac6To8(a.dac[entry * 3 + 2])};
}

// The colour of text colour `c` (0-15) through the attribute palette.
Rgb TextColour(const AdapterState& a, int c) { return Entry(a, a.palette[c]); }

// The cell a terminal `columns` wide shows at (column, row).
TerminalCell At(const TerminalPicture& cells, int columns, int column, int row) {
  EXPECT_EQ(cells.columns, columns);
  return cells.At(column, row);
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
      {0xC4, 0x70, true, U'\u2500', 0, 7},  // code page 437 as Unicode
      {0x00, 0x07, true, U' ', 7, 0},       // codes 0 and 255 show blank
      {0xFF, 0x07, true, U' ', 7, 0},
      {'B', 0x9F, true, U'B', 15, 1},   // bit 7 is blink, not a bright background
      {'B', 0x9F, false, U' ', 15, 1},  // hidden in the blink's off phase
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.Put(3, 2, c.code, c.attribute);
    const auto cells = PaintCells(a.video, c.blink_on, 80, 25);
    ASSERT_EQ(cells.lines, 25);
    const TerminalCell cell = At(cells, 80, 3, 2);
    EXPECT_EQ(cell.character, c.shown) << int(c.code);
    EXPECT_EQ(cell.fg, TextColour(a, c.fg)) << int(c.code);
    EXPECT_EQ(cell.bg, TextColour(a, c.bg)) << int(c.code);
  }
}

// The text of one terminal line.
std::u32string Line(const TerminalPicture& cells, int columns, int line) {
  std::u32string text;
  for (int column = 0; column < columns; ++column) text += At(cells, columns, column, line).character;
  return text;
}

TEST(TerminalPainterTest, ASmallTerminalShowsTheNoticeAndTheBottomRows) {
  AdapterState a;
  for (int row = 0; row < 25; ++row) a.Put(0, row, static_cast<uint8_t>('A' + row), 0x07);
  a.Put(79, 24, 'Z', 0x07);
  const struct {
    int columns, lines;
    const char32_t* notice;  // null: none
    int first_row_shown;     // on the line below the notice, or on the top line
    int left, top;           // where the screen's first column and that row show
  } cases[] = {
      {80, 25, nullptr, 0, 0, 0},
      {100, 30, nullptr, 0, 10, 2},  // a larger terminal shows the screen centred
      {132, 43, nullptr, 0, 26, 9},
      {81, 26, nullptr, 0, 0, 0},
      {80, 24, U"terminal 80x24: 80x25 needed, enlarge it", 2, 0, 1},
      {80, 10, U"terminal 80x10: 80x25 needed, enlarge it", 16, 0, 1},
      {100, 10, U"terminal 100x10: 80x25 needed, enlarge", 16, 10, 1},
      {60, 25, U"terminal 60x25: 80x25 needed, enlarge it", 1, 0, 1},
      {20, 3, U"terminal 20x3: 80x25", 23, 0, 1},  // the notice cut at the terminal's width
  };
  for (const auto& c : cases) {
    const auto cells = PaintCells(a.video, true, c.columns, c.lines);
    ASSERT_EQ(cells.lines, c.lines);
    if (c.notice) {
      EXPECT_EQ(Line(cells, c.columns, 0).substr(c.left, std::u32string(c.notice).size()), c.notice)
          << c.columns << "x" << c.lines;
    }
    EXPECT_EQ(At(cells, c.columns, c.left, c.top).character, char32_t('A' + c.first_row_shown))
        << c.columns << "x" << c.lines;
    // Row 25, where the prompts are, is always shown, on the last line
    // when the terminal is too short.
    const int last = c.notice ? c.lines - 1 : c.top + 24;
    EXPECT_EQ(At(cells, c.columns, c.left, last).character, U'Y') << c.columns << "x" << c.lines;
    if (c.columns >= 80) {
      EXPECT_EQ(At(cells, c.columns, c.left + 79, last).character, U'Z') << c.columns << "x" << c.lines;
    }
    // Left of the screen the terminal is black.
    if (c.left > 0) {
      EXPECT_EQ(At(cells, c.columns, c.left - 1, last), TerminalCell{}) << c.columns << "x" << c.lines;
    }
  }
  // Beyond the adapter's 80 x 25 the terminal is black.
  const auto large = PaintCells(a.video, true, 100, 30);
  EXPECT_EQ(At(large, 100, 95, 28), TerminalCell{});
  EXPECT_EQ(At(large, 100, 20, 1), TerminalCell{});
}

TEST(TerminalPainterTest, TheCursorFollowsTheRowsShown) {
  AdapterState a;
  a.video.cursor_start = 6;
  a.video.cursor_column = 4;
  a.video.cursor_row = 24;
  TerminalPainter painter;
  // 80x24: row 25 is on line 24, under the notice.
  const std::string out = painter.Update(PaintCells(a.video, true, 80, 24), a.video);
  EXPECT_NE(out.find("\x1b[24;5H\x1b[?25h"), std::string::npos);
  // Row 1 is not shown there: no cursor.
  a.video.cursor_row = 0;
  painter.Forget();
  EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 24), a.video).find("\x1b[?25h"), std::string::npos);
  // A larger terminal: where the centred screen has its row 1.
  painter.Forget();
  EXPECT_NE(painter.Update(PaintCells(a.video, true, 100, 30), a.video).find("\x1b[3;15H\x1b[?25h"),
            std::string::npos);
}

TEST(TerminalPainterTest, EightyByFiftyInFewerLinesIsDrawnInHalfBlocksByGlyphCoverage) {
  AdapterState a;
  a.video.rows = 50;
  a.video.char_height = 8;
  // Glyph 1 covers half of its 8 x 8 dots, glyph 2 a little less.
  for (int line = 0; line < 8; ++line) a.Glyph(1, line, 0xF0);
  for (int line = 0; line < 7; ++line) a.Glyph(2, line, line < 4 ? 0xF0 : 0x70);
  a.Put(10, 0, 1, 0x1E);   // row 1: yellow on blue, half covered: yellow
  a.Put(10, 1, 2, 0x1E);   // row 2: less than half: blue
  a.Put(10, 49, 1, 0xC4);  // row 50, blinking: the background in the off phase
  // Centred below the top line, which is kept for the notice.
  const struct { int lines, top; } sizes[] = {{25, 0}, {26, 1}, {30, 3}, {43, 9}, {49, 12}};
  for (const auto& size : sizes) {
    const int lines = size.lines, first = size.top, last = size.top + 24;
    const auto cells = PaintCells(a.video, true, 80, lines);
    const TerminalCell top = At(cells, 80, 10, first);
    EXPECT_EQ(top.character, U'\u2580') << lines;
    EXPECT_EQ(top.fg, TextColour(a, 14)) << lines;
    EXPECT_EQ(top.bg, TextColour(a, 1)) << lines;
    EXPECT_EQ(At(cells, 80, 10, last).bg, TextColour(a, 4)) << lines;
    EXPECT_EQ(At(cells, 80, 10, last).fg, TextColour(a, 0)) << lines;  // row 49 blank
    const auto hidden = PaintCells(a.video, false, 80, lines);
    EXPECT_EQ(At(hidden, 80, 10, last).bg, TextColour(a, 4)) << lines;
    // The notice, when the display asks for it, says what the text needs.
    EXPECT_EQ(Line(cells, 80, 0).find(U"needs"), std::u32string::npos) << lines;
    const auto explained = PaintCells(a.video, true, 80, lines, true);
    EXPECT_EQ(Line(explained, 80, 0).substr(0, 47), U"80x50 text needs 50 rows: shown in half blocks ")
        << lines;
    EXPECT_EQ(At(explained, 80, 10, last).bg, TextColour(a, 4)) << lines;
  }
  EXPECT_EQ(At(PaintCells(a.video, true, 80, 25), 80, 10, 24).bg, TextColour(a, 4));
  // Tall enough: full text again.
  const auto full = PaintCells(a.video, true, 80, 50);
  EXPECT_EQ(At(full, 80, 10, 0).character, kCp437ToUnicode[1]);
  EXPECT_EQ(Line(PaintCells(a.video, true, 80, 50, true), 80, 0).find(U"needs"), std::u32string::npos);
  // Fewer than 25 lines: the notice, and the half blocks' bottom rows.
  const auto small = PaintCells(a.video, true, 80, 24, true);
  EXPECT_EQ(Line(small, 80, 0).substr(0, 40), U"terminal 80x24: 80x25 needed, enlarge it");
  EXPECT_EQ(At(small, 80, 10, 23).bg, TextColour(a, 4));
}

TEST(TerminalPainterTest, TheTerminalsKindComesFromTheEnvironmentOrTheOption) {
  const struct {
    TerminalColours asked;
    const char* colorterm;
    const char* term;
    TerminalColours colours;
    bool linux_console;
  } cases[] = {
      {TerminalColours::kAuto, "truecolor", "xterm-256color", TerminalColours::kDirect, false},
      {TerminalColours::kAuto, "24bit", "xterm", TerminalColours::kDirect, false},
      {TerminalColours::kAuto, nullptr, "xterm-256color", TerminalColours::k256, false},
      {TerminalColours::kAuto, "", "tmux-256color", TerminalColours::k256, false},
      {TerminalColours::kAuto, nullptr, "xterm", TerminalColours::k16, false},
      {TerminalColours::kAuto, nullptr, nullptr, TerminalColours::k16, false},
      {TerminalColours::kAuto, nullptr, "linux", TerminalColours::k16, true},
      {TerminalColours::kAuto, "truecolor", "linux", TerminalColours::k16, true},
      {TerminalColours::k256, "truecolor", "xterm", TerminalColours::k256, false},
      {TerminalColours::kDirect, nullptr, "linux", TerminalColours::kDirect, true},
      {TerminalColours::k16, nullptr, "xterm-256color", TerminalColours::k16, false},
  };
  for (const auto& c : cases) {
    const TerminalKind kind = TerminalKindFrom(c.asked, c.colorterm, c.term);
    EXPECT_EQ(kind.colours, c.colours) << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
    EXPECT_EQ(kind.linux_console, c.linux_console) << (c.term ? c.term : "-");
  }
}

TEST(TerminalPainterTest, ColoursComeToTheNearestTheTerminalHas) {
  // The PC's 16 text colours (standard DAC values) onto ANSI's order.
  const Rgb pc[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                      {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                      {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(NearestAnsi(pc[i]), ansi[i]) << i;
  // A fade's step lands on the nearest too: a dim blue is blue, darker is black.
  EXPECT_EQ(NearestAnsi(Rgb{0, 0, 100}), 4);
  EXPECT_EQ(NearestAnsi(Rgb{0, 0, 40}), 0);
  EXPECT_EQ(NearestAnsi(Rgb{255, 40, 40}, 8), 1);  // the first 8 only
  // 256 colours: the cube, and greys on the ramp.
  EXPECT_EQ(Nearest256(Rgb{0, 0, 0}), 16);
  EXPECT_EQ(Nearest256(Rgb{255, 255, 255}), 231);
  EXPECT_EQ(Nearest256(Rgb{255, 0, 0}), 196);
  EXPECT_EQ(Nearest256(Rgb{0, 0, 170}), 19);
  EXPECT_EQ(Nearest256(Rgb{128, 128, 128}), 244);
  EXPECT_EQ(Nearest256(Rgb{18, 18, 18}), 233);
}

// The parameters of every colour sequence (ESC [ ... m) in `out`.
std::vector<std::string> ColourSequences(const std::string& out) {
  std::vector<std::string> found;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && out[end] == 'm') found.push_back(out.substr(at + 2, end - at - 2));
  }
  return found;
}

TEST(TerminalPainterTest, EachKindSendsOnlyItsOwnSequences) {
  AdapterState a;
  for (int column = 0; column < 80; ++column) a.Put(column, 3, 0xC4, static_cast<uint8_t>(column & 0x7F));
  a.Put(5, 5, 0x01, 0x1E);  // a smiling face the Linux console's font lacks
  a.video.cursor_start = 6;
  const struct {
    TerminalKind kind;
    const char* form;  // every colour sequence's parameters match this
  } cases[] = {
      {TerminalKind{TerminalColours::kDirect, false}, "^(0|[34]8;2;[0-9]+;[0-9]+;[0-9]+)$"},
      {TerminalKind{TerminalColours::k256, false}, "^(0|[34]8;5;[0-9]+)$"},
      {TerminalKind{TerminalColours::k16, false}, "^(0|3[0-7]|9[0-7]|4[0-7]|10[0-7])$"},
      {TerminalKind{TerminalColours::k16, true}, "^(0|3[0-7]|9[0-7]|4[0-7])$"},
  };
  for (const auto& c : cases) {
    TerminalPainter painter(c.kind);
    const std::string out =
        painter.Update(PaintCells(a.video, true, 80, 25), a.video) + ScreenLeftBehind(a.video, c.kind);
    const auto sequences = ColourSequences(out);
    EXPECT_GT(sequences.size(), 20u);
    for (const std::string& sequence : sequences) {
      EXPECT_TRUE(std::regex_match(sequence, std::regex(c.form)))
          << static_cast<int>(c.kind.colours) << " " << sequence;
    }
    // The box line shows as its Unicode form everywhere; the face only
    // where the font has it; the Linux console takes no cursor shape.
    EXPECT_NE(out.find("\u2500"), std::string::npos);
    EXPECT_EQ(out.find("\u263A") != std::string::npos, !c.kind.linux_console);
    EXPECT_EQ(out.find(" q") != std::string::npos, !c.kind.linux_console);
  }
  EXPECT_EQ(ConsoleCharacter(U'\u2591'), U'\u2591');
  EXPECT_EQ(ConsoleCharacter(U'\u00E9'), U'\u00E9');
  EXPECT_EQ(ConsoleCharacter(U'\u2192'), U'>');
  EXPECT_EQ(ConsoleCharacter(U'\u03B1'), U'a');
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

TEST(TerminalPainterTest, AHugeTerminalCostsNoMoreThanThePictureNeeds) {
  // A terminal may report any size up to 65535 x 65535: only the text
  // screen with the notice's line, or the picture at twice its dots, is
  // painted and sent; the clear leaves the rest blank.
  AdapterState a;
  a.Put(79, 24, 'Z', 0x07);
  const struct {
    int mode, columns, lines;
    int left, top, width, height;
    bool notice;
  } cases[] = {
      {3, 20000, 20000, 9960, 9987, 80, 25, false},
      {3, 65535, 24, 32727, 0, 80, 24, true},
      {3, 60, 20000, 0, 0, 60, 26, true},
      {kGraphicsMode, 20000, 20000, 9733, 9900, 533, 200, false},
      {kGraphicsMode, 20000, 30, 9960, 0, 80, 30, false},
      {kGraphicsMode, 100, 20000, 1, 9981, 98, 37, false},
  };
  for (const auto& c : cases) {
    a.video.mode = c.mode;
    const TerminalPicture picture = PaintCells(a.video, true, c.columns, c.lines);
    const std::string where =
        std::to_string(c.mode) + " " + std::to_string(c.columns) + "x" + std::to_string(c.lines);
    EXPECT_EQ(picture.left, c.left) << where;
    EXPECT_EQ(picture.top, c.top) << where;
    EXPECT_EQ(picture.width, c.width) << where;
    EXPECT_EQ(picture.height, c.height) << where;
    EXPECT_EQ(picture.cells.size(), static_cast<size_t>(c.width) * c.height) << where;
    EXPECT_EQ(picture.At(c.columns - 1, c.lines - 1), TerminalCell{}) << where;
    if (c.mode == 3) {
      EXPECT_EQ(Line(picture, c.columns, 0).find(U"needed, enlarge it") != std::u32string::npos, c.notice)
          << where;
    } else {
      EXPECT_EQ(picture.At(c.left, c.top).character, U'\u2580') << where;
      EXPECT_EQ(picture.At(c.left + c.width - 1, c.top + c.height - 1).character, U'\u2580') << where;
    }
    TerminalPainter painter;
    const std::string first = painter.Update(picture, a.video);
    EXPECT_LT(first.size(), 50u * static_cast<size_t>(c.width) * c.height) << where;
    EXPECT_EQ(painter.Update(picture, a.video), "\x1b[?25l") << where;
  }
}

TEST(TerminalPainterTest, OnlyChangedCellsAreSentAgain) {
  AdapterState a;
  a.Put(0, 0, 'H', 0x07);
  a.Put(1, 0, 'i', 0x07);
  TerminalPainter painter;
  const std::string first = painter.Update(PaintCells(a.video, true, 80, 25), a.video);
  // The first picture clears the terminal and sends every cell, the last
  // with autowrap off so that the terminal does not scroll; the pen's
  // colours are set once for a run of cells in the same colours.
  EXPECT_EQ(first.find("\x1b[0m\x1b[48;2;0;0;0m\x1b[2J"), 0u);
  EXPECT_EQ(first.find("\x1b[1;1H\x1b[38;2;"), 4u + 13u + 4u + 6u);
  EXPECT_NE(first.find("mHi "), std::string::npos);
  EXPECT_EQ(Count(first, "\x1b[38;2;"), 1u);
  EXPECT_EQ(Count(first, "\x1b[48;2;"), 2u);              // the clear's black, then the cells'
  EXPECT_EQ(Count(first, ";1H"), 25u);                    // a move to the start of each row
  EXPECT_EQ(first.find("\x1b[?25h"), std::string::npos);  // the cursor stays hidden
  EXPECT_EQ(first.substr(first.size() - 11), "\x1b[?7l \x1b[?7h");

  EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 25), a.video), "\x1b[?25l");

  a.Put(40, 10, '*', 0x4F);
  const std::string change = painter.Update(PaintCells(a.video, true, 80, 25), a.video);
  const Rgb fg = TextColour(a, 15), bg = TextColour(a, 4);
  const std::string expected = "\x1b[?25l\x1b[11;41H\x1b[38;2;" + std::to_string(fg.r) + ";" +
                               std::to_string(fg.g) + ";" + std::to_string(fg.b) + "m\x1b[48;2;" +
                               std::to_string(bg.r) + ";" + std::to_string(bg.g) + ";" +
                               std::to_string(bg.b) + "m*";
  EXPECT_EQ(change, expected);

  painter.Forget();
  EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 25), a.video).find("\x1b[0m\x1b[48;2;0;0;0m\x1b[2J"),
            0u);
}

TEST(TerminalPainterTest, TheLastCellIsWrittenWithAutowrapOff) {
  // The terminal's bottom right cell, wherever the screen or the picture
  // reaches it: art's last character, the picture's last half block.
  const struct {
    int mode, columns, lines;
    const char* last;  // where the cell is, and what it shows; null: not reached
  } cases[] = {
      {3, 80, 25, "\x1b[25;80H\x1b[?7lZ\x1b[?7h"},
      {3, 80, 24, "\x1b[24;80H\x1b[?7lZ\x1b[?7h"},  // under the notice
      {3, 100, 30, nullptr},
      {kGraphicsMode, 80, 30, "\x1b[?7l\u2580\x1b[?7h"},
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.video.mode = c.mode;
    TerminalPainter painter;
    painter.Update(PaintCells(a.video, true, c.columns, c.lines), a.video);
    a.Put(79, 24, 'Z', 0x07);
    for (int i = 0; i < kGraphicsBytes; ++i) a.pixels[i] = static_cast<uint8_t>(1 + (i / kGraphicsWidth) % 2);
    const std::string change = painter.Update(PaintCells(a.video, true, c.columns, c.lines), a.video);
    const std::string where = std::to_string(c.columns) + "x" + std::to_string(c.lines);
    EXPECT_EQ(change.find("\x1b[?7l"), change.rfind("\x1b[?7l")) << where;
    if (c.last) {
      EXPECT_NE(change.find(c.last), std::string::npos) << where;
      EXPECT_EQ(change.find("\x1b[?7h") + 5, change.rfind("\x1b[?7h") + 5) << where;
    } else {
      EXPECT_EQ(change.find("\x1b[?7l"), std::string::npos) << where;
    }
  }
}

// The cell one update draws in a terminal's top left corner, after a first
// update of black on black: what is sent for it.
std::string OneCell(TerminalKind kind, TerminalCell cell) {
  TerminalPicture picture;
  picture.columns = 80;
  picture.lines = 25;
  picture.width = 2;
  picture.height = 1;
  picture.cells.assign(2, TerminalCell{});
  AdapterState a;
  a.video.mode = kGraphicsMode;  // no cursor
  TerminalPainter painter(kind);
  painter.Update(picture, a.video);
  picture.cells[0] = cell;
  return painter.Update(picture, a.video);
}

TEST(TerminalPainterTest, SolidBlocksAreSpacesOnTheirColourWhereTheTerminalShowsIt) {
  const Rgb red{170, 0, 0}, bright_red{255, 85, 85}, blue{0, 0, 170};
  const TerminalKind direct{TerminalColours::kDirect, false}, ansi{TerminalColours::k16, false},
      console{TerminalColours::k16, true}, console256{TerminalColours::k256, true};
  const struct {
    TerminalKind kind;
    TerminalCell cell;
    const char* sent;  // after the cursor's hiding and the move
  } cases[] = {
      {direct, {U'\u2588', red, blue}, "\x1b[48;2;170;0;0m "},
      {direct, {U'\u2580', red, red}, "\x1b[48;2;170;0;0m "},
      {direct, {U'\u2580', red, blue}, "\x1b[38;2;170;0;0m\x1b[48;2;0;0;170m\u2580"},
      {direct, {U'\u2584', red, red}, "\x1b[38;2;170;0;0m\x1b[48;2;170;0;0m\u2584"},
      {ansi, {U'\u2588', bright_red, blue}, "\x1b[101m "},
      {console, {U'\u2588', red, blue}, "\x1b[41m "},
      // The Linux console shows a bright background dark: the block stays.
      {console, {U'\u2588', bright_red, blue}, "\x1b[91m\x1b[44m\u2588"},
      {console, {U'\u2580', bright_red, bright_red}, "\x1b[91m\x1b[43m\u2580"},
      {console256, {U'\u2588', red, blue}, "\x1b[38;5;124m\x1b[48;5;19m\u2588"},
  };
  for (const auto& c : cases) {
    const std::string sent = OneCell(c.kind, c.cell);
    EXPECT_EQ(sent, std::string("\x1b[?25l\x1b[1;1H") + c.sent) << c.sent;
  }
  // A blinking block still blinks: its colour, then its background.
  AdapterState a;
  a.Put(3, 2, 0xDB, 0x9C);
  TerminalPainter painter;
  const std::string on = painter.Update(PaintCells(a.video, true, 80, 25), a.video);
  const std::string off = painter.Update(PaintCells(a.video, false, 80, 25), a.video);
  const Rgb light = TextColour(a, 12), back = TextColour(a, 1);
  auto background = [](Rgb c) {
    return "\x1b[48;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b) + "m ";
  };
  EXPECT_NE(on.find(background(light)), std::string::npos);
  EXPECT_EQ(off.find("\x1b[?25l\x1b[3;4H\x1b[38;2;"), 0u);
  EXPECT_EQ(off.substr(off.size() - background(back).size()), background(back));
  EXPECT_EQ(on.find("\u2588"), std::string::npos);
}

TEST(TerminalPainterTest, TheCursorShowsInItsShapeWhereTheAdapterHasIt) {
  const struct {
    uint8_t start;
    int row;
    const char* shape;  // sent with the first picture only; "" for none
    bool shown;
  } cases[] = {
      {0x06, 2, "\x1b[3 q", true},  // an underline
      {0x00, 2, "\x1b[1 q", true},  // a block
      {0x26, 2, "", false},         // bit 5: hidden
      {0x06, 30, "", false},        // off the screen
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.video.cursor_start = c.start;
    a.video.cursor_column = 4;
    a.video.cursor_row = c.row;
    TerminalPainter painter;
    const std::string first = painter.Update(PaintCells(a.video, true, 80, 25), a.video);
    const std::string shown = c.shown ? "\x1b[3;5H\x1b[?25h" : "";
    EXPECT_EQ(first.substr(first.size() - std::string(c.shape).size() - shown.size()), c.shape + shown)
        << int(c.start);
    EXPECT_EQ(painter.Update(PaintCells(a.video, true, 80, 25), a.video), "\x1b[?25l" + shown)
        << int(c.start);
  }
}

TEST(TerminalPainterTest, TheLastScreenLeavesItsRowsAboveTheCursor) {
  AdapterState a;
  a.text.assign(a.text.size(), 0);  // black on black, as a cleared screen
  a.dac[0] = a.dac[1] = a.dac[2] = 0;
  a.Put(0, 0, 'O', 0x07);
  a.Put(1, 0, 'K', 0x07);
  a.Put(2, 2, '!', 0x07);
  a.Put(5, 6, 'x', 0x07);  // below the cursor: left out
  a.video.cursor_row = 4;
  const std::string left = ScreenLeftBehind(a.video);
  EXPECT_EQ(Count(left, "\r\n"), 3u);  // rows 1 to 3, the blank row between kept
  EXPECT_NE(left.find('O'), std::string::npos);
  EXPECT_NE(left.find("!\x1b[0m\r\n"), std::string::npos);  // trailing blanks dropped
  EXPECT_EQ(left.find('x'), std::string::npos);
  a.video.mode = kGraphicsMode;
  EXPECT_EQ(ScreenLeftBehind(a.video), "");
}

}  // namespace
