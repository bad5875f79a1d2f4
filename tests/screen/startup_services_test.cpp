// The adapter check, the break guard and the cursor shapes.
#include <gtest/gtest.h>

#include <string>

#include "adapter.h"
#include "break_guard.h"
#include "cursor.h"
#include "host.h"
#include "machine.h"
#include "testing.h"

namespace {

// Rows count from 1, and each of the 80 cells takes two bytes, character then attribute, so row 2
// starts at byte 160. Trailing spaces are cut. On a blank row find_last_not_of returns npos, and
// adding 1 wraps it to 0, which gives an empty string.
std::string TextRow(int row) {
  std::string text;
  const uint8_t* cells = CurrentVideo().text + (row - 1) * 160;
  for (int column = 0; column < 80; ++column) text += static_cast<char>(cells[column * 2]);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Adapter, EveryHostAdapterSetting) {
  struct Case {
    const char* adapter;
    uint8_t kind;
  };
  const Case cases[] = {
      {"vga-color", 6}, {"vga-mono", 5}, {"ega-color", 4}, {"ega-mono", 3}, {"mcga-color", 8},
      {"mcga-mono", 7}, {"cga", 2},      {"mda", 1},       {"none", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    // 99 is no kind in the table, so a run that never stores a result cannot pass by chance.
    uint8_t kind = 99;
    ASSERT_EQ(RunTestProgram({std::string("--adapter=") + c.adapter}, [&] { kind = DetectAdapter(); }), 0);
    EXPECT_EQ(kind, c.kind);
  }
}

// A run whose display-combination service reports this active display code.
TestMachine ReportingDisplayCombination(int code) {
  // Only the display code differs from a default TestMachine.
  TestMachine setup;
  setup.display_combination_code = code;
  return setup;
}

TEST(Adapter, EveryDisplayCombinationCode) {
  // Indexed by display code: code 4 must give kind 4, but code 5 gives kind 3.
  const uint8_t kinds[] = {0, 1, 2, 2, 4, 3, 2, 5, 6, 2, 8, 7, 8, 2, 2};
  for (int code = 0; code < 15; ++code) {
    SCOPED_TRACE(code);
    uint8_t kind = 99;
    ASSERT_EQ(RunTestProgram(
                  {}, [&] { kind = DetectAdapter(); }, ReportingDisplayCombination(code)),
              0);
    EXPECT_EQ(kind, kinds[code]);
  }
  // 0xFF lies past the table, so it is checked apart; it must give kind 2, as codes 2 and 3 do.
  uint8_t kind = 99;
  ASSERT_EQ(RunTestProgram(
                {}, [&] { kind = DetectAdapter(); }, ReportingDisplayCombination(0xFF)),
            0);
  EXPECT_EQ(kind, 2);
}

TEST(Adapter, ReportVgaColorOnlyOnAColourVga) {
  // The two failing adapters each miss one condition: vga-mono is a VGA without colour, ega-color
  // has colour but is no VGA.
  for (const char* adapter : {"vga-color", "vga-mono", "ega-color"}) {
    SCOPED_TRACE(adapter);
    int column = 0, row = 0;
    ASSERT_EQ(RunTestProgram({std::string("--adapter=") + adapter},
                             [&] {
                               ClearScreen();
                               ReportVgaColor();
                               column = CursorColumn();
                               row = CursorRow();
                             }),
              0);
    bool colour = std::string(adapter) == "vga-color";
    EXPECT_EQ(TextRow(1), colour ? "VGA Color" : "");
    EXPECT_EQ(column, 1);
    // The report ends its line, leaving the cursor at column 1 of row 2; with no report it stays
    // where ClearScreen put it, in row 1.
    EXPECT_EQ(row, colour ? 2 : 1);
  }
}

TEST(BreakGuard, CtrlBreakBecomesKey3) {
  uint8_t key = 0, flag = 0;
  bool went_on = false;
  int status = RunTestProgram({"--keys={Ctrl-Break}"}, [&] {
    InstallBreakGuard();
    key = WaitKey();
    // Read inside the run, straight after the key arrives, so the check sees the flag as the guard
    // left it.
    flag = BiosDataArea()[0x71];
    PutString("on");
    went_on = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(key, 3);
  EXPECT_TRUE(went_on);
  // The mask 0xF1 tests bit 0 and bits 4 to 7; bits 1 to 3 may hold anything.
  EXPECT_EQ(flag & 0xF1, 0);
}

TEST(BreakGuard, WithoutTheGuardTheConsoleEndsTheProgram) {
  bool went_on = false;
  int status = RunTestProgram({"--keys={Ctrl-Break}"}, [&] {
    // Clearing first puts the console's ^C at the start of row 1, where the test looks for it.
    ClearScreen();
    WaitKey();
    PutString("on");
    went_on = true;
  });
  EXPECT_EQ(status, 255);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(TextRow(1), "^C");
}

// Does nothing; it only supplies an address that differs from BreakHandler.
void OtherHandler() {}

TEST(BreakGuard, InstalledOncePerRun) {
  InterruptHandler after_second = nullptr, at_start = nullptr, after_install = nullptr;
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             InstallBreakGuard();
                             // Replacing the vector between the two installs makes a second
                             // install visible: if it wrote the vector again, OtherHandler would
                             // be gone.
                             SetInterruptVector(0x1B, OtherHandler);
                             InstallBreakGuard();
                             after_second = GetInterruptVector(0x1B);
                           }),
            0);
  EXPECT_EQ(after_second, &OtherHandler);
  // The next run starts with the machine's own vector and no guard.
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             // Must be read before the install, to show that the previous run's
                             // handler did not carry over.
                             at_start = GetInterruptVector(0x1B);
                             InstallBreakGuard();
                             after_install = GetInterruptVector(0x1B);
                           }),
            0);
  EXPECT_NE(at_start, &BreakHandler);
  EXPECT_EQ(after_install, &BreakHandler);
}

TEST(Cursor, Shapes) {
  VideoState hidden, shown;
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             HideCursor();
                             // Copied now because ShowCursor changes the shape next.
                             hidden = CurrentVideo();
                             ShowCursor();
                             shown = CurrentVideo();
                           }),
            0);
  EXPECT_EQ(hidden.cursor_start, 0x26);
  EXPECT_EQ(hidden.cursor_end, 0x07);
  EXPECT_TRUE(hidden.cursor_hidden());
  EXPECT_EQ(shown.cursor_start, 0x05);
  EXPECT_EQ(shown.cursor_end, 0x06);
  EXPECT_FALSE(shown.cursor_hidden());
}

}  // namespace
