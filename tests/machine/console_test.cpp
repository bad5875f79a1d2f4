// The console services: output at the cursor, attributes, line input and
// the run-time error stop.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "machine.h"
#include "testing.h"

namespace {

std::string RowText(int row, int from = 1, int count = 80) {
  std::string s;
  for (int c = from; c < from + count; ++c) s.push_back(static_cast<char>(TextMemory()[(row - 1) * 160 + (c - 1) * 2]));
  return s;
}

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
  RunTestProgram({}, [] {
    MoveCursor(1, 2);
    PutString("second");
    MoveCursor(1, 25);
    SetBackground(1);
    PutChar(10);
    EXPECT_EQ(RowText(1, 1, 6), "second") << "the screen moved up one row";
    EXPECT_EQ(AttrAt(1, 25), 0x17) << "the new row takes the current attribute";
    MoveCursor(3, 4);
    PutChar(8);
    PutChar(7);
    EXPECT_EQ(RowText(4, 2, 1), " ");
  });
}

TEST(Console, MoveCursorIgnoresPositionsOffTheScreen) {
  RunTestProgram({}, [] {
    MoveCursor(10, 10);
    for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) MoveCursor(c, r);
    EXPECT_EQ(CursorColumn(), 10);
    EXPECT_EQ(CursorRow(), 10);
  });
}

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
    SetBackground(9);
    EXPECT_EQ(TextAttribute(), 0x9F) << "background keeps blink and foreground, takes c and 7";
  });
}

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
      {"{Up}{Enter}", 30, "H"},          // an extended key's scan code taken as a character
      {"ab{Alt-R}c{Enter}", 30, "ac"},   // Alt+R, scan code 19, erases like Ctrl-S
  };
  for (const Case& c : cases) {
    RunTestProgram({std::string("--keys=") + c.keys}, [&] { EXPECT_EQ(ReadLine(c.keep), c.want) << c.keys; });
  }
}

TEST(Console, ReadLineTakes126CharactersAndRecallsThePreviousLine) {
  const std::string long_line(130, 'x');
  RunTestProgram({"--keys=" + long_line + "{Enter}"}, [] { EXPECT_EQ(ReadLine(200).size(), 126u); });
  RunTestProgram({"--keys=abcdef{Enter}{Ctrl-D}{Ctrl-D}{Enter}xy{Ctrl-F}{Enter}{Ctrl-F}{Enter}"}, [] {
    EXPECT_EQ(ReadLine(3), "abc");
    EXPECT_EQ(ReadLine(30), "ab") << "Ctrl-D brings the previous line back one character at a time";
    EXPECT_EQ(ReadLine(30), "xy") << "Ctrl-F brings the rest of the previous line (\"ab\")";
    EXPECT_EQ(ReadLine(30), "xy");
  });
  RunTestProgram({"--keys=ab{Enter}"}, [] {
    MoveCursor(1, 5);
    ReadLine(1);
    EXPECT_EQ(RowText(5, 1, 2), "ab");
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorColumn(), 1);
  });
}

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

TEST(Console, MemoryRunningOutIsTheHeapOverflowStop) {
  const int code = RunTestProgram({}, [] {
    MoveCursor(1, 7);
    throw std::bad_alloc();
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(RowText(7, 1, 31), "Runtime error 203 at 0000:0000.");
}

}  // namespace
