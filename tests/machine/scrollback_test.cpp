// The scrollback: which ways of moving the text screen up keep the row that
// leaves its top, and which changes of the screen keep nothing or begin a
// new history.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "machine.h"
#include "testing.h"

namespace {

// The text of row `row` (0-based) of text memory, as its first `count`
// characters.
std::string ScreenRow(int row, int count = 8) {
  std::string s;
  // Cells are two bytes, so a row takes 160 and the characters sit at even offsets. Row 25, just
  // below the screen, may be asked for too.
  for (int c = 0; c < count; ++c) s.push_back(static_cast<char>(TextMemory()[row * 160 + c * 2]));
  return s;
}

// Copies the start of each kept row, oldest first, leaving out the attributes.
std::vector<std::string> KeptRows(int count = 8) {
  std::vector<std::string> rows;
  const ScrollbackState kept = CurrentScrollback();
  for (size_t r = 0; r < kept.rows; ++r) {
    const uint8_t* cells = ScrollbackRow(r);
    std::string s;
    for (int c = 0; c < count; ++c) s.push_back(static_cast<char>(cells[c * 2]));
    rows.push_back(s);
  }
  return rows;
}

// Fills the 25 rows with "row 00" to "row 24", attribute 7.
void NumberRows() {
  ClearScreen();
  for (int r = 0; r < 25; ++r) {
    // MoveCursor counts from 1, hence r + 1. The six characters end far from column 80, so even
    // the bottom row neither wraps nor scrolls, and the history is still empty afterwards.
    MoveCursor(1, r + 1);
    PutString("row " + std::string(r < 10 ? "0" : "") + std::to_string(r));
  }
}

using Rows = std::vector<std::string>;

TEST(Scrollback, WhatEachWayOfMovingTheScreenKeeps) {
  struct Case {
    const char* name;
    void (*act)();
    Rows kept;
  } cases[] = {
      {"a line feed on the bottom row",
       [] {
         // Both line feeds come on the bottom row, so each pushes one row off the top.
         MoveCursor(1, 25);
         PutString("\n\n");
       },
       {"row 00  ", "row 01  "}},
      {"a wrap on the bottom row",
       [] {
         // Writing in the last column of the last row moves the cursor on to a new line, which
         // scrolls the screen by one.
         MoveCursor(80, 25);
         PutChar('x');
       },
       {"row 00  "}},
      {"a line feed above the bottom keeps nothing",
       [] {
         // The line feed only moves the cursor down to row 25; nothing leaves the screen.
         MoveCursor(1, 24);
         PutChar('\n');
       },
       {}},
      {"the BIOS scroll of the whole width by two",
       [] {
         Registers r;
         // AH = 6 scrolls up and AL = 2 is the number of lines. CX and DX hold the corners, row in
         // the high byte: 0x184F is row 24, column 79.
         r.ax = 0x0602;
         r.cx = 0x0000;
         r.dx = 0x184F;
         VideoInterrupt(r);
       },
       {"row 00  ", "row 01  "}},
      {"the BIOS scroll of the top rows only", [] { ScrollWindowUp(0, 0, 9, 79, 7); }, {"row 00  "}},
      {"the BIOS scroll of a narrower window keeps nothing", [] { ScrollWindowUp(0, 0, 24, 40, 7); }, {}},
      {"the BIOS scroll of a window below the top keeps nothing",
       [] { ScrollWindowUp(1, 0, 24, 79, 7); },
       {}},
      {"the BIOS scroll down keeps nothing", [] { ScrollWindowDown(0, 0, 24, 79, 7); }, {}},
      {"a window blanked whole keeps nothing",
       [] {
         Registers r;
         // A line count of 0 in AL blanks the window instead of moving it, so no row leaves by the
         // top.
         r.ax = 0x0600;
         r.dx = 0x184F;
         VideoInterrupt(r);
       },
       {}},
      {"the text scroll over the row below the screen", [] { ScrollTextUpOneRow(25); }, {"row 00  "}},
      {"a cleared screen keeps nothing", [] { ClearScreen(); }, {}},
  };
  for (const Case& c : cases) {
    RunTestProgram({}, [&] {
      NumberRows();
      c.act();
      // KeptRows returns eight characters a row, which is why the expected texts have two blanks
      // after "row 00".
      EXPECT_EQ(KeptRows(), c.kept) << c.name;
      EXPECT_EQ(CurrentScrollback().total, c.kept.size()) << c.name;
    });
  }
}

TEST(Scrollback, TheTextScrollCopiesTheRowBelowAndKeepsIt) {
  RunTestProgram({}, [] {
    NumberRows();
    // Four bytes make two cells, "h" and "i", both with attribute 0x1F, in the row below the
    // screen.
    std::memcpy(TextMemory() + 25 * 160,
                "h\x1f"
                "i\x1f",
                4);
    ScrollTextUpOneRow(25);
    EXPECT_EQ(ScreenRow(0), "row 01  ");
    EXPECT_EQ(ScreenRow(24, 2), "hi");
    EXPECT_EQ(TextMemory()[24 * 160 + 1], 0x1F);
    EXPECT_EQ(ScreenRow(25, 2), "hi");
    // The second scroll must keep the row now at the top, "row 01", and not the one copied in from
    // below.
    ScrollTextUpOneRow(25);
    EXPECT_EQ(KeptRows(), (Rows{"row 00  ", "row 01  "}));
  });
}

TEST(Scrollback, KeptRowsHoldTheirCellsWhole) {
  RunTestProgram({}, [] {
    NumberRows();
    SetTextAttribute(0x1E);
    MoveCursor(1, 1);
    PutString("colour");
    ScrollTextUpOneRow(25);
    ASSERT_EQ(CurrentScrollback().rows, 1u);
    // Fourteen bytes are seven cells: the six letters of "colour", which cover "row 00" exactly,
    // with attribute 0x1E, then an untouched blank that still has 7.
    EXPECT_EQ(std::memcmp(ScrollbackRow(0), "c\x1eo\x1el\x1eo\x1eu\x1er\x1e \x07", 14), 0);
  });
}

TEST(Scrollback, AModeSetBeginsANewHistory) {
  RunTestProgram({}, [] {
    NumberRows();
    ScrollTextUpOneRow(25);
    // The number is noted before the mode set because the row counts alone cannot tell a new
    // history from one that never held a row.
    const uint64_t first = CurrentScrollback().history;
    SetVideoMode(kTextMode);
    EXPECT_EQ(CurrentScrollback().rows, 0u);
    EXPECT_EQ(CurrentScrollback().total, 0u);
    EXPECT_NE(CurrentScrollback().history, first);
    NumberRows();
    ScrollTextUpOneRow(25);
    EXPECT_EQ(KeptRows(), (Rows{"row 00  "}));
  });
}

TEST(Scrollback, ThePictureModeKeepsNothing) {
  RunTestProgram({}, [] {
    SetVideoMode(kGraphicsMode);
    // In text mode, thirty lines would run past the 25th row and leave rows in the history.
    for (int i = 0; i < 30; ++i) PutString("x\r\n");
    EXPECT_EQ(CurrentScrollback().rows, 0u);
  });
}

TEST(Scrollback, TheBoundDropsTheOldestRows) {
  struct Case {
    const char* option;
    Rows kept;
  } cases[] = {
      {"--scrollback=3", {"row 07  ", "row 08  ", "row 09  "}},
      {"--scrollback=0", {}},
      {"--scrollback=10",
       {"row 00  ", "row 01  ", "row 02  ", "row 03  ", "row 04  ", "row 05  ", "row 06  ", "row 07  ",
        "row 08  ", "row 09  "}},
  };
  for (const Case& c : cases) {
    RunTestProgram({c.option}, [&] {
      NumberRows();
      for (int i = 0; i < 10; ++i) {
        // Each row that leaves is numbered anew at the bottom, so that the
        // kept rows count on past the screen's first 25.
        ScrollTextUpOneRow(25);
        MoveCursor(1, 25);
        PutString("row " + std::to_string(25 + i) + "  ");
      }
      EXPECT_EQ(KeptRows(), c.kept) << c.option;
      // The total counts rows that have since been dropped: with a bound of 3 it is still 10. With
      // a bound of 0 nothing is ever kept, so it stays 0.
      EXPECT_EQ(CurrentScrollback().total, c.kept.empty() ? 0u : 10u) << c.option;
    });
  }
}

TEST(Scrollback, ALongHistoryStaysInOrderPastTheRingsGrowth) {
  RunTestProgram({"--scrollback=1000"}, [] {
    for (int i = 0; i < 1500; ++i) {
      std::memset(TextMemory(), 0, 160);
      // Tags the top row with its number in its first bytes, so the order can be checked without
      // formatting text.
      std::memcpy(TextMemory(), &i, sizeof i);
      ScrollTextUpOneRow(25);
    }
    const ScrollbackState kept = CurrentScrollback();
    ASSERT_EQ(kept.rows, 1000u);
    EXPECT_EQ(kept.total, 1500u);
    for (size_t r = 0; r < kept.rows; ++r) {
      int number;
      std::memcpy(&number, ScrollbackRow(r), sizeof number);
      // Of 1500 rows the last 1000 remain, so the oldest is 1500 - 1000 = 500 and row 999 is
      // number 1499.
      ASSERT_EQ(number, static_cast<int>(500 + r));
    }
  });
}

}  // namespace
