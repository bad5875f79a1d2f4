// The console services: output at the cursor, attributes, line input and
// the run-time error stop.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "machine.h"
#include "rom_font_8x8.h"
#include "testing.h"

namespace {

// Reads the 80-column text page directly: a row is 160 bytes, each cell a character byte followed
// by its attribute byte. Row and column are 1-based, so RowText(10, 1, 31) starts at byte 1440.
// Nothing checks the range; a count that runs past column 80 goes on into the next row.
std::string RowText(int row, int from = 1, int count = 80) {
  std::string s;
  for (int c = from; c < from + count; ++c)
    s.push_back(static_cast<char>(TextMemory()[(row - 1) * 160 + (c - 1) * 2]));
  return s;
}

// Takes the column first, the reverse of RowText. AttrAt(80, 25) reads byte 3999, the last of the
// 4000-byte page, which is why tests use that corner to see that a fill reached the end.
uint8_t AttrAt(int column, int row) { return TextMemory()[(row - 1) * 160 + (column - 1) * 2 + 1]; }

TEST(Console, StartsOnTheDosPromptWithItsAttribute) {
  RunTestProgram({}, [] {
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(StartupAttribute(), 0x07);
    EXPECT_EQ(TextAttribute(), 0x07);
  });
}

TEST(Console, PutCharControlCodesAndWrapping) {
  struct Case {
    const char* name;
    int column, row;
    std::string text;
    int want_column, want_row;
  } cases[] = {
      {"glyph advances", 1, 1, "ab", 3, 1},
      {"backspace moves left without erasing", 5, 1, "\b", 4, 1},
      {"backspace stops at column 1", 1, 3, "\b\b", 1, 3},
      {"carriage return", 40, 3, "\r", 1, 3},
      {"line feed keeps the column", 40, 3, "\n", 40, 4},
      {"bell moves nothing", 7, 7, "\a", 7, 7},
      {"wrap after column 80", 80, 5, "x", 1, 6},
      {"wrap on the last row scrolls", 80, 25, "x", 1, 25},
      {"line feed on row 25 scrolls", 10, 25, "\n", 10, 25},
  };
  for (const Case& c : cases) {
    RunTestProgram({}, [&] {
      MoveCursor(c.column, c.row);
      PutString(c.text);
      EXPECT_EQ(CursorColumn(), c.want_column) << c.name;
      EXPECT_EQ(CursorRow(), c.want_row) << c.name;
    });
  }
  // The cases above check only where the cursor ends up; this run looks at what the screen holds
  // after a scroll and after the control codes.
  RunTestProgram({}, [] {
    MoveCursor(1, 2);
    PutString("second");
    MoveCursor(1, 25);
    SetBackground(1);
    PutChar(10);
    EXPECT_EQ(RowText(1, 1, 6), "second") << "the screen moved up one row";
    EXPECT_EQ(AttrAt(1, 25), 0x17) << "the new row takes the current attribute";
    // Backspace goes from column 3 to 2 and the bell stays there, so a glyph drawn for the bell
    // would show in column 2 of row 4.
    MoveCursor(3, 4);
    PutChar(8);
    PutChar(7);
    EXPECT_EQ(RowText(4, 2, 1), " ");
  });
}

TEST(Console, MoveCursorIgnoresPositionsOffTheScreen) {
  RunTestProgram({}, [] {
    MoveCursor(10, 10);
    // Each pair lies just outside one edge of the 80 by 25 screen. The cursor staying at 10, 10
    // shows that such a call is dropped whole, not clamped to the edge.
    for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) MoveCursor(c, r);
    EXPECT_EQ(CursorColumn(), 10);
    EXPECT_EQ(CursorRow(), 10);
  });
}

// A foreground of 16 to 31 sets the blink bit and one below 16 clears it, while the background
// stays. So 0x17 with 16 + 4 gives 0x10 + 0x04 + 0x80 = 0x94, and 0x9F with 2 loses its blink and
// gives 0x12.
TEST(Console, ForegroundAndBackgroundBits) {
  struct Case {
    uint8_t before;
    int foreground;
    uint8_t want;
  } cases[] = {
      {0x17, 14, 0x1E}, {0x9F, 2, 0x12}, {0x17, 16 + 4, 0x94}, {0x70, 31, 0xFF}, {0x4A, 0, 0x40},
  };
  RunTestProgram({}, [&] {
    for (const Case& c : cases) {
      SetTextAttribute(c.before);
      SetForeground(c.foreground);
      EXPECT_EQ(TextAttribute(), c.want) << int(c.before) << " fg " << c.foreground;
    }
    SetTextAttribute(0x8F);
    // Only the low three bits count: 9 and 7 is 1, which puts 0x10 beside the kept 0x8F.
    SetBackground(9);
    EXPECT_EQ(TextAttribute(), 0x9F) << "background keeps blink and foreground, takes c and 7";
  });
}

// ClearScreen fills with the current attribute, while SetTextMode first goes back to the startup
// one. The last cell therefore changes from 0x1E to 0x07.
TEST(Console, ClearScreenAndSetTextMode) {
  RunTestProgram({}, [] {
    SetTextAttribute(0x1E);
    ClearScreen();
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(RowText(1, 1, 3), "   ");
    EXPECT_EQ(AttrAt(80, 25), 0x1E);
    SetTextMode();
    EXPECT_EQ(TextAttribute(), StartupAttribute());
    EXPECT_EQ(AttrAt(80, 25), 0x07);
  });
}

// `keep` cuts the returned string, not the typing, so "hello" kept to 3 gives "hel". Esc and
// Ctrl-A drop the whole line, Backspace on an empty line does nothing, and Ctrl-B and Tab add no
// character.
TEST(Console, ReadLineEditingKeys) {
  struct Case {
    const char* keys;
    int keep;
    std::string want;
  } cases[] = {
      {"hello{Enter}", 30, "hello"},
      {"hello{Enter}", 3, "hel"},
      {"ab{Backspace}c{Enter}", 30, "ac"},
      {"ab{Ctrl-S}c{Enter}", 30, "ac"},
      {"abc{Esc}x{Enter}", 30, "x"},
      {"abc{Ctrl-A}y{Enter}", 30, "y"},
      {"{Backspace}{Enter}", 30, ""},
      {"a{Ctrl-B}{Tab}b{Enter}", 30, "ab"},
      {"{Up}{Enter}", 30, "H"},         // an extended key's scan code taken as a character
      {"ab{Alt-R}c{Enter}", 30, "ac"},  // Alt+R, scan code 19, erases like Ctrl-S
  };
  for (const Case& c : cases) {
    RunTestProgram({std::string("--keys=") + c.keys}, [&] { EXPECT_EQ(ReadLine(c.keep), c.want) << c.keys; });
  }
}

TEST(Console, ReadLineTakes126CharactersAndRecallsThePreviousLine) {
  const std::string long_line(130, 'x');
  RunTestProgram({"--keys=" + long_line + "{Enter}"}, [] { EXPECT_EQ(ReadLine(200).size(), 126u); });
  // Recall goes on from the length already typed. After "xy" the two characters of the previous
  // line "ab" are used up, so Ctrl-F adds nothing; on the next, empty line it brings back all of
  // "xy".
  RunTestProgram({"--keys=abcdef{Enter}{Ctrl-D}{Ctrl-D}{Enter}xy{Ctrl-F}{Enter}{Ctrl-F}{Enter}"}, [] {
    EXPECT_EQ(ReadLine(3), "abc");
    EXPECT_EQ(ReadLine(30), "ab") << "Ctrl-D brings the previous line back one character at a time";
    EXPECT_EQ(ReadLine(30), "xy") << "Ctrl-F brings the rest of the previous line (\"ab\")";
    EXPECT_EQ(ReadLine(30), "xy");
  });
  // Both typed characters are echoed although only one is kept, and Enter takes the cursor to the
  // start of the next row.
  RunTestProgram({"--keys=ab{Enter}"}, [] {
    MoveCursor(1, 5);
    ReadLine(1);
    EXPECT_EQ(RowText(5, 1, 2), "ab");
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorColumn(), 1);
  });
}

// IoCheck returns on 0 and ends the program on any other code tried here, with that code as the
// exit code. The screen and cursor are read after the run, so they must outlive it.
TEST(Console, RuntimeErrorStop) {
  const int code = RunTestProgram({}, [] {
    MoveCursor(1, 10);
    IoCheck(0);
    IoCheck(5);
    ADD_FAILURE() << "IoCheck(5) returned";
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(RowText(10, 1, 31), "Runtime error 005 at 0000:0000.");
  EXPECT_EQ(CursorRow(), 11);
}

// A bad_alloc that leaves the program body must end the run through the same message as IoCheck,
// with code 203, and not reach the test.
TEST(Console, MemoryRunningOutIsTheHeapOverflowStop) {
  const int code = RunTestProgram({}, [] {
    MoveCursor(1, 7);
    throw std::bad_alloc();
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(RowText(7, 1, 31), "Runtime error 203 at 0000:0000.");
}

// The console in the 320x200 picture mode, as the BIOS teletype draws
// there: 40 by 25 cells of 8 by 8 pixels.

uint8_t Pixel(int x, int y) { return GraphicsMemory()[y * 320 + x]; }

// True when the cell (1-based) holds the ROM's 8x8 glyph of `c`: its set
// pixels in `colour`, the others colour 0.
bool CellShows(int column, int row, uint8_t c, uint8_t colour) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The font holds eight bytes a character, one for each pixel row from the top, with the
      // highest bit leftmost.
      const bool set = rom_font_8x8[c * 8 + y] & (0x80 >> x);
      // Cell (2, 3) covers x 8 to 15 and y 16 to 23. Unset pixels must be exactly 0, so a glyph
      // drawn over a coloured picture without clearing its cell does not match.
      if (Pixel((column - 1) * 8 + x, (row - 1) * 8 + y) != (set ? colour : 0)) return false;
    }
  }
  return true;
}

// The printable characters that the cells of a picture row show in
// `colour`; '?' for a cell that shows none of them.
std::string PictureText(int row, int from, int count, uint8_t colour) {
  std::string s;
  for (int column = from; column < from + count; ++column) {
    char shown = '?';
    // The search starts at the blank, so a cell all of colour 0 reads as a space whatever `colour`
    // is. A cell that really shows a question mark cannot be told from one without a match.
    for (int c = 32; c < 127 && shown == '?'; ++c) {
      if (CellShows(column, row, static_cast<uint8_t>(c), colour)) shown = static_cast<char>(c);
    }
    s.push_back(shown);
  }
  return s;
}

void FillPicture(uint8_t colour) { std::memset(GraphicsMemory(), colour, 320 * 200); }

TEST(Console, PictureModeDrawsGlyphsInTheForegroundColour) {
  RunTestProgram({}, [] {
    SetVideoMode(0x13);
    const std::string text_before(reinterpret_cast<const char*>(TextMemory()), 4000);
    FillPicture(0x55);
    SetTextAttribute(0x9E);  // blinking yellow on blue: only the yellow counts
    MoveCursor(2, 3);
    PutString("Ab");
    EXPECT_TRUE(CellShows(2, 3, 'A', 14));
    EXPECT_TRUE(CellShows(3, 3, 'b', 14));
    // The two glyphs cover x 8 to 23 and y 16 to 23; these four probes sit one pixel outside that
    // block.
    EXPECT_EQ(Pixel(7, 16), 0x55) << "the cell to the left is untouched";
    EXPECT_EQ(Pixel(24, 16), 0x55) << "the cell to the right is untouched";
    EXPECT_EQ(Pixel(8, 15), 0x55) << "the cell above is untouched";
    EXPECT_EQ(Pixel(8, 24), 0x55) << "the cell below is untouched";
    EXPECT_EQ(CursorColumn(), 4);
    PutChar(' ');
    EXPECT_TRUE(CellShows(4, 3, ' ', 14)) << "a blank clears its cell to colour 0";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TextMemory()), 4000), text_before)
        << "text memory is not the screen in this mode";
  });
}

// In the off-screen cases the text is empty, so the wanted 1, 1 is where the mode change left the
// cursor. The control codes go from column 20 to 19, then to column 1, then down to row 6.
TEST(Console, PictureModeHasFortyColumns) {
  struct Case {
    const char* name;
    int column, row;
    std::string text;
    int want_column, want_row;
  } cases[] = {
      {"wrap after column 40", 40, 5, "x", 1, 6},
      {"control codes as in text", 20, 5, "\b\r\n\a", 1, 6},
      {"column 40 of row 25 is on the screen", 40, 25, "", 40, 25},
      {"column 41 is off the screen", 41, 1, "", 1, 1},
      {"row 26 is off the screen", 1, 26, "", 1, 1},
  };
  for (const Case& c : cases) {
    RunTestProgram({}, [&] {
      SetVideoMode(0x13);
      MoveCursor(c.column, c.row);
      PutString(c.text);
      EXPECT_EQ(CursorColumn(), c.want_column) << c.name;
      EXPECT_EQ(CursorRow(), c.want_row) << c.name;
    });
  }
}

TEST(Console, PictureModeLineFeedOnTheLastRowScrollsThePicture) {
  RunTestProgram({}, [] {
    SetVideoMode(0x13);
    // Every pixel row gets its own colour, 1 to 200, so a shift can be read off. One text row is 8
    // pixel rows: afterwards row 0 shows 9, row 191 shows 200, and rows 192 to 199 are cleared to
    // 0.
    for (int y = 0; y < 200; ++y) std::memset(GraphicsMemory() + y * 320, y + 1, 320);
    MoveCursor(3, 25);
    PutChar(10);
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 25);
    for (int y = 0; y < 200; ++y) {
      const int want = y < 192 ? y + 9 : 0;
      ASSERT_EQ(Pixel(0, y), want) << "pixel row " << y;
      ASSERT_EQ(Pixel(319, y), want) << "pixel row " << y;
    }
    // A character in the last column of the last row wraps and scrolls it
    // up with the rest.
    FillPicture(0);
    SetForeground(12);
    MoveCursor(40, 25);
    PutChar('Z');
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 25);
    // The wrap happens as soon as the character is drawn, not at the next one, so Z already stands
    // on row 24.
    EXPECT_TRUE(CellShows(40, 24, 'Z', 12));
    EXPECT_TRUE(CellShows(40, 25, ' ', 12));
  });
}

// A run-time error stop and the console's Ctrl-Break end show their
// messages in the picture, in the current attribute's foreground.
TEST(Console, StopsShowInThePictureMode) {
  int code = RunTestProgram({}, [] {
    SetVideoMode(0x13);
    FillPicture(3);
    SetForeground(15);
    MoveCursor(1, 10);
    IoCheck(5);
  });
  EXPECT_EQ(code, 5);
  // The message has 31 characters. The 32nd cell is still filled with colour 3, which matches
  // neither a glyph nor a blank, hence the final '?'.
  EXPECT_EQ(PictureText(10, 1, 32, 15), "Runtime error 005 at 0000:0000.?");
  EXPECT_EQ(Pixel(31 * 8, 9 * 8), 3) << "the picture beyond the message stays";
  EXPECT_EQ(CursorRow(), 11);

  // The break key is acted on inside WaitKey, which must not return. No colour is set here, so the
  // message appears in 7, the foreground of the startup attribute.
  code = RunTestProgram({"--keys={Ctrl-Break}"}, [] {
    SetVideoMode(0x13);
    MoveCursor(1, 25);
    WaitKey();
    ADD_FAILURE() << "the break was not acted on";
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(PictureText(24, 1, 2, 7), "^C") << "the line end after ^C scrolled it up a row";
}

}  // namespace
