// The ANSI interpreter over the text displays, driven on a buffer of its
// own: each case is a byte string and the cells, position or attribute it
// must leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ansi_interpreter.h"
#include "displays.h"

using namespace ombrisk;

namespace {

// Text cells of V rows and the hidden row, filled with '.' on attribute 0x70
// so that every written cell shows.
struct TextScreen {
  // The extra row is the hidden one: 25 rows give 26 * 160 = 4160 bytes. The display draws into
  // this buffer, so cells must not be resized once the display is made.
  explicit TextScreen(int rows) : cells((rows + 1) * 160) {
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = '.';
      cells[i + 1] = 0x70;
    }
    display = text_display(cells.data(), rows);
  }
  // State and display live on between calls, so a later feed goes on from the cursor, colours and
  // half-read sequence that the last one left.
  Flow feed(std::string_view bytes) {
    return interpret_block(state, display, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Rows and columns count from 0 here, while the escape strings count from 1. Passing the number
  // of visible rows as the row reads the hidden row.
  uint8_t character(int row, int column) const { return cells[row * 160 + column * 2]; }
  uint8_t attribute(int row, int column) const { return cells[row * 160 + column * 2 + 1]; }
  std::string row_text(int row) const {
    std::string text;
    for (int c = 0; c < 80; ++c) text += static_cast<char>(character(row, c));
    return text;
  }
  std::vector<uint8_t> cells;
  DisplayOperations display;
  AnsiState state;
};

std::string esc(std::string_view rest) { return "\x1b[" + std::string(rest); }

// Fills the parameter buffer directly, without the parser, so parse_param can be tested alone. The
// text must fit the buffer, as nothing here checks its length.
AnsiState with_parameters(std::string_view text) {
  AnsiState state;
  for (char c : text) state.parameters[state.length++] = static_cast<uint8_t>(c);
  return state;
}

TEST(ParseParam, ReadsOneToThreeCharactersAndOneSeparator) {
  struct Case {
    std::string text;
    int position;
    int value;
    // The position after the value and its separator, even when the string ends first: "5" has
    // length 1 but gives 2. Characters are turned into digits by subtracting '0' in a byte, so "/"
    // becomes 255 and "///" gives 25500 + 2550 + 255 = 28305. The first character is taken
    // whatever it is, which is why ";;" reads as 11 and not as two empty values.
    int next;
  } cases[] = {
      {"1;33;44", 0, 1, 2}, {"1;33;44", 2, 33, 5}, {"1;33;44", 5, 44, 8}, {"5", 0, 5, 2},
      {"", 0, 0, 2},        {"123;4", 0, 123, 4},  {"1234", 0, 123, 4},   {"1234", 4, 0, 6},
      {"12345", 0, 123, 4}, {"12345", 4, 5, 6},    {"A;", 0, 17, 2},      {"///", 0, 28305, 4},
      {";;", 0, 11, 2},     {"300", 0, 300, 4},
  };
  for (const Case& c : cases) {
    const AnsiState state = with_parameters(c.text);
    const Parameter p = parse_param(state, c.position);
    EXPECT_EQ(p.value, c.value) << '"' << c.text << "\" at " << c.position;
    EXPECT_EQ(p.next, c.next) << '"' << c.text << "\" at " << c.position;
  }
}

TEST(SelectRendition, ParameterLoop) {
  struct Case {
    std::string bytes;
    int attribute;
    // Bold is 0 or 8, the value added to the foreground. It is kept apart from the attribute so
    // that a colour in a later sequence still turns bright: 1;31 and then 32 gives 2 + 8 = 0x0A.
    int bold;
  } cases[] = {
      {esc("44m") + esc("m"), 0x07, 0},
      {esc("44m") + esc("0m"), 0x07, 0},
      {esc("1;m"), 0x07, 0},  // a trailing separator adds a final reset
      {esc("1;34m"), 0x09, 8},
      {esc("44m") + esc("1;30m") + esc("1;30m"), 0x18, 8},
      {esc("4m") + esc("7m"), 0x07, 0},
      {esc("5m"), 0x87, 0},
      {esc("5;41;33m"), 0xC6, 0},
      {esc("1;31m") + esc("32m"), 0x0A, 8},  // bold stays for later colours
      {esc("1;31m") + esc("0;32m"), 0x02, 0},
      {esc("31;m"), 0x07, 0},
      {esc("1;33m") + esc("1m"), 0x0E, 8},  // a bright foreground stays
      {esc("41m") + esc("37m"), 0x47, 0},
      {esc("99;46m"), 0x37, 0},  // an unknown value is passed over
      // Strings that are not plain parameters of one to three digits are
      // read by parse_param's rules: an empty parameter takes the next
      // character with it (";1" reads as 111, no effect); a fourth digit
      // is skipped as if it were the separator, and the string's end then
      // gives a final 0; a separator read as a character counts 11.
      {esc("44m") + esc(";1m"), 0x17, 0},
      {esc("44m") + esc("1111m"), 0x07, 0},
      {esc("44m") + esc("1;;m"), 0x1F, 8},
      {esc("44m") + esc("1;?;m"), 0x07, 0},
      // Thirty characters fill the buffer exactly.
      {esc("0;0;0;0;0;0;0;0;0;0;0;0;0;1;35m"), 0x0D, 8},
  };
  for (const Case& c : cases) {
    // A new screen for each case starts from attribute 7 with bold off, so no colour leaks from
    // one case to the next.
    TextScreen screen(25);
    screen.feed(c.bytes);
    // Leaves out the leading ESC so that it does not reach the terminal with a failure message;
    // any later ESC in the string stays.
    EXPECT_EQ(screen.state.attribute, c.attribute) << c.bytes.substr(1);
    EXPECT_EQ(screen.state.bold, c.bold) << c.bytes.substr(1);
  }
}

// Expected positions count from 0, so "3;7f" must give row 2, column 6. A missing or zero
// parameter counts as 1: both "A" and "0A" go up one row from row 3 to row 2. "300C" shows that a
// count is not cut to a byte, since 300 would then become 44 and the cursor would stop short of
// column 79.
TEST(CursorCommands, PositionsAndTheirLimits) {
  struct Case {
    int rows;
    std::string bytes;
    int row;
    int column;
  } cases[] = {
      {25, esc("5H"), 4, 0},
      {25, esc("H"), 0, 0},
      {25, esc("0;0H"), 0, 0},
      {25, esc("99;99H"), 24, 79},
      {50, esc("99;99H"), 49, 79},
      {25, esc("3;7f"), 2, 6},
      {25, esc("4;1H") + esc("10A"), 0, 0},
      {25, esc("4;1H") + esc("A"), 2, 0},
      {25, esc("4;1H") + esc("0A"), 2, 0},
      {25, esc("1;78H") + esc("5C"), 0, 79},
      {25, esc("300C"), 0, 79},
      {25, esc("99B"), 24, 0},
      {50, esc("99B"), 49, 0},
      {25, esc("1;10H") + esc("99D"), 0, 0},
      {25, esc("1;10H") + esc("3D"), 0, 6},
      {25, esc("2;2H") + esc("s") + esc("9;9H") + esc("u"), 1, 1},
      {25, esc("5;5H") + esc("?7h") + esc("1l") + esc("2p"), 4, 4},
      {25, esc("1;1H") + esc("5Z"), 0, 0},  // a final without a command is dropped
  };
  for (const Case& c : cases) {
    TextScreen screen(c.rows);
    screen.feed(c.bytes);
    EXPECT_EQ(screen.state.row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(screen.state.column, c.column) << c.bytes.substr(1);
  }
}

TEST(CursorCommands, DownFromThePendingRowStopsOnTheBottomRow) {
  TextScreen screen(25);
  // The x fills the last cell and the cursor wraps to column 0 of row 25, one below the visible
  // rows. This pending row is a legal position, but cursor down must not stay there or go beyond
  // it, so it comes back to 24.
  screen.feed(esc("25;80H") + "x");
  ASSERT_EQ(screen.state.row, 25);
  screen.feed(esc("B"));
  EXPECT_EQ(screen.state.row, 24);
}

TEST(EraseDisplay, ErasesTheHiddenRowSoScrolledRowsAreBlank) {
  TextScreen screen(25);
  screen.feed(esc("44m") + esc("5;5H") + esc("2J"));
  EXPECT_EQ(screen.state.row, 0);
  EXPECT_EQ(screen.state.column, 0);
  // Runs to 25 inclusive to take in the hidden row. Scrolling moves that row into view, so if the
  // erase missed it, old dots on 0x70 would appear at the bottom.
  for (int row = 0; row <= 25; ++row) {
    EXPECT_EQ(screen.character(row, 40), ' ');
    EXPECT_EQ(screen.attribute(row, 40), 0x17);
  }
  // Thirty lines of text scroll five rows in: all blank blue.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r\n";
  // The z needs a fresh bottom row and so brings the hidden row in once more. The cells to its
  // right must then show the erased blank and the blue 0x17.
  screen.feed(text + "z");
  EXPECT_EQ(screen.row_text(0).substr(0, 4), "line");
  EXPECT_EQ(screen.character(24, 0), 'z');
  EXPECT_EQ(screen.character(24, 1), ' ');
  EXPECT_EQ(screen.attribute(24, 79), 0x17);
}

TEST(EraseLine, FromTheColumnToTheEndOfTheRow) {
  TextScreen screen(25);
  // The cursor is at row 2, column 9 counted from 0. Column 8 and the start of row 3 must keep
  // their dots, which shows that the erase neither starts early nor runs over the row's end.
  screen.feed(esc("3;10H") + esc("41m") + esc("K"));
  EXPECT_EQ(screen.character(2, 8), '.');
  for (int c = 9; c < 80; ++c) {
    EXPECT_EQ(screen.character(2, c), ' ');
    EXPECT_EQ(screen.attribute(2, c), 0x47);
  }
  EXPECT_EQ(screen.character(3, 0), '.');
  EXPECT_EQ(screen.state.row, 2);
  EXPECT_EQ(screen.state.column, 9);
}

TEST(EraseLine, OnThePendingRowErasesPartOfTheHiddenRow) {
  TextScreen screen(25);
  // After the x the cursor waits on row 25, so the erase falls on the hidden row in green, 0x27.
  // The visible rows change only when y forces the scroll, which also lifts the x from row 24 to
  // row 23.
  screen.feed(esc("25;80H") + "x" + esc("42m") + esc("K"));
  EXPECT_EQ(screen.character(24, 79), 'x');  // nothing visible changed yet
  EXPECT_EQ(screen.attribute(25, 0), 0x27);
  screen.feed("y");  // the hidden row scrolls in
  EXPECT_EQ(screen.character(24, 0), 'y');
  EXPECT_EQ(screen.character(24, 1), ' ');
  EXPECT_EQ(screen.attribute(24, 79), 0x27);
  EXPECT_EQ(screen.character(23, 79), 'x');
}

TEST(SavedPosition, SurvivesADisplayAndIsLimitedToItsRows) {
  std::vector<uint8_t> pixels(64000);
  DisplayOperations mini = mini_display(pixels.data());
  AnsiState state;
  // Row 81 exists in the 100-row miniature, so row 80 and column 5 are saved, counted from 0. The
  // text screen has no such row, and the limit has to be applied when the position is restored.
  const std::string save = esc("81;6H") + esc("s");
  interpret_block(state, mini, reinterpret_cast<const uint8_t*>(save.data()), save.size());

  TextScreen screen(25);
  // The reset homes the cursor but must keep the saved position, or the restore below would have
  // nothing to bring back from the other display.
  reset_ansi_state(state);
  screen.state = state;
  EXPECT_EQ(screen.state.row, 0);
  screen.feed(esc("u"));
  EXPECT_EQ(screen.state.row, 25);  // the pending row of 80x25
  EXPECT_EQ(screen.state.column, 5);
  screen.feed("a");  // drawing there scrolls first
  EXPECT_EQ(screen.character(24, 5), 'a');
}

TEST(LineFeed, AfterAFullLineLeavesAnEmptyRow) {
  TextScreen screen(25);
  // The 80th x already wraps to row 1, and the line end then moves on to row 2, so row 1 keeps its
  // filler dots.
  screen.feed(std::string(80, 'x') + "\r\ny");
  EXPECT_EQ(screen.character(1, 0), '.');
  EXPECT_EQ(screen.character(2, 0), 'y');
}

TEST(LineFeed, AFullPictureEndingWithALineEndStaysWhole) {
  TextScreen screen(25);
  std::string picture;
  for (int i = 0; i < 25; ++i) picture += "row " + std::to_string(i) + "\r\n";
  // The last line end comes at column 0 of row 24. There the line feed only steps to the pending
  // row and leaves the scroll to the next drawn character, so row 0 is still in view.
  screen.feed(picture);
  EXPECT_EQ(screen.row_text(0).substr(0, 5), "row 0");
  EXPECT_EQ(screen.row_text(24).substr(0, 6), "row 24");
  EXPECT_EQ(screen.state.row, 25);
  screen.feed("n");  // the next drawn character scrolls it
  EXPECT_EQ(screen.row_text(0).substr(0, 5), "row 1");
  EXPECT_EQ(screen.character(24, 0), 'n');
}

TEST(LineFeed, OnTheLastRowAwayFromColumnZeroScrollsAtOnce) {
  TextScreen screen(25);
  // The cursor is at column 4 of the last row when the line feed comes. Away from column 0 there
  // is no waiting: the screen scrolls at once, the cursor stays on row 24 and "top" is lost.
  screen.feed("top" + esc("25;5H") + "\n");
  EXPECT_EQ(screen.state.row, 24);
  EXPECT_EQ(screen.state.column, 4);
  EXPECT_NE(screen.row_text(0).substr(0, 3), "top");
}

TEST(LineFeed, InTheMiniatureScrollsOnReachingThePendingRow) {
  std::vector<uint8_t> pixels(64000);
  DisplayOperations mini = mini_display(pixels.data());
  AnsiState state;
  // The cursor is at column 0 of the last row, where a text screen would wait on the pending row.
  // The miniature scrolls straight away, so the row ends at 99 and not at 100.
  const std::string bytes = "A" + esc("100;1H") + "\r\n";
  interpret_block(state, mini, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(state.row, 99);
  EXPECT_EQ(pixels[mini_left], 0);  // the A at the top scrolled away
}

// A tab on a multiple of eight moves a full eight columns, so 8 goes to 16. From column 75 the
// next stop would be 80, which wraps to column 0 of the next row. On the last row that wrap
// scrolls at once and the row stays 24.
TEST(Tab, MovesToTheNextMultipleOfEight) {
  struct Case {
    std::string bytes;
    int row;
    int column;
  } cases[] = {
      {"\t", 0, 8},
      {esc("1;4H") + "\t", 0, 8},
      {esc("1;9H") + "\t", 0, 16},
      {esc("1;76H") + "\t", 1, 0},
      {esc("1;80H") + "\t", 1, 0},
      {esc("25;76H") + "\t", 24, 0},  // scrolls once
  };
  for (const Case& c : cases) {
    TextScreen screen(25);
    screen.feed(c.bytes);
    EXPECT_EQ(screen.state.row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(screen.state.column, c.column) << c.bytes.substr(1);
  }
}

TEST(PendingRow, WrapsWithoutScrollingUntilTheNextCharacter) {
  for (int rows : {25, 50}) {
    TextScreen screen(rows);
    std::string fill;
    // Each row gets its own letter, starting again after Z, so the letter at the top tells how far
    // the screen has scrolled: A before the extra character, B after it.
    for (int r = 0; r < rows; ++r) fill += std::string(80, static_cast<char>('A' + r % 26));
    screen.feed(fill);
    EXPECT_EQ(screen.state.row, rows);
    EXPECT_EQ(screen.state.column, 0);
    EXPECT_EQ(screen.character(0, 0), 'A') << rows << " rows fill before the first scroll";
    EXPECT_EQ(screen.character(rows - 1, 79), 'A' + (rows - 1) % 26);
    screen.feed("!");
    EXPECT_EQ(screen.character(0, 0), 'B');
    EXPECT_EQ(screen.character(rows - 1, 0), '!');
    EXPECT_EQ(screen.character(rows - 1, 1), '.');  // the hidden row's own cells
  }
}

TEST(Blocks, ASequenceSplitAnywhereActsAsIfWhole) {
  const std::string art = "ab" + esc("1;33;44m") + "cd\r\n\t" + esc("12;40H") + "ef" + esc("s") + "\x1bX" +
                          esc("3A") + esc("K") + "g" + esc("u") + "h";
  TextScreen whole(25);
  whole.feed(art);
  // Both end points are included, so one of the two blocks may be empty. The cuts in between fall
  // on every place inside the sequences, such as between ESC and the bracket or within a number,
  // and the parser state must carry over each time.
  for (size_t split = 0; split <= art.size(); ++split) {
    TextScreen parts(25);
    parts.feed(std::string_view(art).substr(0, split));
    parts.feed(std::string_view(art).substr(split));
    // Compares the whole buffer, including the attributes and the hidden row.
    EXPECT_EQ(parts.cells, whole.cells) << "split at " << split;
    EXPECT_EQ(parts.state.row, whole.state.row);
    EXPECT_EQ(parts.state.column, whole.state.column);
    EXPECT_EQ(parts.state.attribute, whole.state.attribute);
  }
}

TEST(EndOfFileMark, EndsTheDisplayOnlyInTheGroundState) {
  TextScreen screen(25);
  // The literal is split because "c" is a hex digit and would otherwise become part of the \x1a
  // escape. The mark stops the feed before "cd" is drawn.
  EXPECT_EQ(screen.feed("ab\x1a"
                        "cd"),
            Flow::stop);
  EXPECT_EQ(screen.row_text(0).substr(0, 3), "ab.");

  TextScreen escaped(25);
  // After ESC the mark is an ordinary character and is drawn as code 26, and the display goes on
  // to draw the c.
  EXPECT_EQ(escaped.feed("\x1b\x1a"
                         "c"),
            Flow::go_on);
  EXPECT_EQ(escaped.character(0, 0), 26);
  EXPECT_EQ(escaped.character(0, 1), 'c');

  TextScreen parameter(25);
  // Inside a parameter string the mark is collected like any other character below 64. The string
  // then reads as 10 + 234 = 244, which selects nothing, so the attribute stays 7.
  EXPECT_EQ(parameter.feed(esc("1\x1am") + "c"), Flow::go_on);
  EXPECT_EQ(parameter.state.attribute, 7);
  EXPECT_EQ(parameter.character(0, 0), 'c');
}

TEST(Escape, AnyByteButABracketIsDrawnAtOnce) {
  TextScreen screen(25);
  // Three pairs: ESC with x, ESC with ESC, and ESC with a carriage return. The second byte of each
  // is drawn as a glyph, so the last pair puts code 13 in a cell and does not move the cursor to
  // column 0.
  screen.feed("\x1bx\x1b\x1b\x1b\r");
  EXPECT_EQ(screen.character(0, 0), 'x');
  EXPECT_EQ(screen.character(0, 1), 27);
  EXPECT_EQ(screen.character(0, 2), 13);
  EXPECT_EQ(screen.state.parser, Parser::ground);
}

TEST(Parameters, ALongStringKeepsItsFirstThirtyCharacters) {
  TextScreen screen(25);
  std::string thirty;
  for (int i = 0; i < 15; ++i) thirty += "0;";
  // Characters beyond the buffer are dropped but still belong to the sequence: the m ends it, and
  // the x is the first thing drawn.
  screen.feed(esc(thirty + "1;31m") + "x");
  EXPECT_EQ(screen.state.attribute, 7);  // "1;31" fell beyond the buffer
  EXPECT_EQ(screen.character(0, 0), 'x');
}

TEST(Parameters, AnyByteAbove64EndsTheString) {
  TextScreen screen(25);
  // Both finals are above 127, so this also shows that bytes are compared as unsigned; as negative
  // numbers they would be collected as parameters. They name no command and are dropped without
  // being drawn.
  screen.feed(esc("1;\x80") + "x" + esc("\xff") + "y");
  EXPECT_EQ(screen.row_text(0).substr(0, 3), "xy.");
  EXPECT_EQ(screen.state.attribute, 7);
}

// Polls left that report no key. It is a global because key_after_draws takes no argument, and it
// keeps counting down, so a test must set it before feeding.
int keys_after = 0;
bool key_after_draws() { return --keys_after < 0; }

TEST(Keyboard, AKeyStopsTheDisplayAfterTheCurrentCharacter) {
  TextScreen screen(25);
  screen.display.key_waiting = key_after_draws;
  keys_after = 2;
  // The key is polled after each drawn character. Starting from 2, the polls after a and b report
  // nothing and the one after c reports a key, so three letters are on the screen.
  EXPECT_EQ(screen.feed("abcdef"), Flow::stop);
  EXPECT_EQ(screen.row_text(0).substr(0, 4), "abc.");
}

// Whatever the bytes, nothing is written outside the screen and its
// hidden row: the guard bytes around the buffers stay as they were.
TEST(AnyBytes, StayInsideTheScreen) {
  // A fixed seed makes the same bytes on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  // Bytes that form real sequences. Half of the input is drawn from here and half is any byte,
  // since purely random bytes would seldom make a complete command.
  const char alphabet[] =
      "\x1b[;0123456789mABCDHJKsuf\r\n\t\x1a"
      "x\xdb";
  for (int mode = 0; mode < 3; ++mode) {
    const int rows = mode == 0 ? 25 : mode == 1 ? 50 : 100;
    // The text buffers include the hidden row, 4160 and 8160 bytes, because writing there is
    // allowed. The miniature is 320 * 200 pixels and has no such row.
    const size_t size = mode == 2 ? 64000 : (rows + 1) * 160;
    // Leaves 1024 guard bytes on either side of the screen, which starts at offset 1024.
    std::vector<uint8_t> memory(size + 2048, 0xA5);
    DisplayOperations d =
        mode == 2 ? mini_display(memory.data() + 1024) : text_display(memory.data() + 1024, rows);
    AnsiState state;
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes(512);
      for (uint8_t& b : bytes)
        b = (next() & 1) ? next() : static_cast<uint8_t>(alphabet[next() % (sizeof alphabet - 1)]);
      // Only the state is reset between rounds; the screen contents carry on, and so does a saved
      // position.
      reset_ansi_state(state);
      interpret_block(state, d, bytes.data(), bytes.size());
      ASSERT_GE(state.row, 0);
      // The row may equal the number of rows, as the pending row is a legal place to end, but the
      // column must already have wrapped.
      ASSERT_LE(state.row, rows);
      ASSERT_GE(state.column, 0);
      ASSERT_LE(state.column, 79);
    }
    // The guards are read once for each mode, after its 200 rounds, so a failure here names the
    // mode but not the round.
    for (size_t i = 0; i < 1024; ++i) {
      ASSERT_EQ(memory[i], 0xA5) << "mode " << mode;
      ASSERT_EQ(memory[1024 + size + i], 0xA5) << "mode " << mode;
    }
  }
}

// Art fed in one block and fed byte by byte leaves the same screen and the
// same state: the block-wide ways through runs of characters and through
// sequences that lie whole in the block act exactly as the parser's states
// taken one byte at a time.  The art mixes what dense art is made of
// (colour changes of every form, cursor moves, runs of one to twenty
// characters, line ends, tabs) with bytes of every value, over all three
// modes and starting at every column of a row.
TEST(Blocks, ArtActsTheSameInOneBlockAndByteByByte) {
  const char* const sequences[] = {
      "m",         "0m",       "1m",         "5m", "37m",  "1;33m",  "0;1;34;41m", "44m",
      "1;",        "30;40;1m", "1;33;44;5m", "7m", "3C",   "12C",    "C",          "2A",
      "A",         "4B",       "D",          "9D", "H",    "5;70H",  "99;99H",     "0;0f",
      "K",         "2J",       "s",          "u",  "h",    "?7l",    "=p",         "1;2;3;4;5;6;7;8m",
      "123;4567m", "A;Bm",     ";;;m",       "x",  "\x80", "1\x1am", "15;1H"};
  uint32_t seed = 2027;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int mode = 0; mode < 3; ++mode) {
    const int rows = mode == 0 ? 25 : mode == 1 ? 50 : 100;
    const size_t size = mode == 2 ? 64000 : (rows + 1) * 160;
    for (int round = 0; round < 40; ++round) {
      std::string art;
      while (art.size() < 6000) {
        const uint32_t kind = next(16);
        if (kind < 7) {
          art += esc(sequences[next(sizeof sequences / sizeof *sequences)]);
        } else if (kind < 13) {
          const uint32_t run = kind == 12 ? 1 + next(20) : 1 + next(3);
          for (uint32_t i = 0; i < run; ++i)
            art += static_cast<char>(next(4) ? 0xB0 + next(48) : 32 + next(95));
        } else if (kind == 13) {
          art += next(4) ? "\r\n" : next(2) ? "\t" : "\n";
        } else if (kind == 14) {
          art += static_cast<char>(next(256));
        } else {
          art += esc(std::to_string(next(100)) + ";" + std::to_string(next(100)) + "H");
        }
      }
      art.erase(std::remove(art.begin(), art.end(), '\x1a'), art.end());
      std::vector<uint8_t> whole(size, 0x5A), bytewise(size, 0x5A);
      const DisplayOperations d_whole =
          mode == 2 ? mini_display(whole.data()) : text_display(whole.data(), rows);
      const DisplayOperations d_bytewise =
          mode == 2 ? mini_display(bytewise.data()) : text_display(bytewise.data(), rows);
      AnsiState a, b;
      // Start at a column of its own in each round.
      const std::string lead(round % 80, 'z');
      const std::string all = lead + art;
      const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
      interpret_block(a, d_whole, bytes, all.size());
      for (size_t i = 0; i < all.size(); ++i) interpret_block(b, d_bytewise, bytes + i, 1);
      ASSERT_EQ(whole, bytewise) << "mode " << mode << ", round " << round;
      ASSERT_EQ(a.row, b.row);
      ASSERT_EQ(a.column, b.column);
      ASSERT_EQ(a.attribute, b.attribute);
      ASSERT_EQ(a.bold, b.bold);
      ASSERT_EQ(a.parser, b.parser);
      ASSERT_EQ(a.saved_row, b.saved_row);
      ASSERT_EQ(a.saved_column, b.saved_column);
    }
  }
}

}  // namespace
