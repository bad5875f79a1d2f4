// The palette fader: its step counts, its exact return to the palette it
// found, and its pace of one retrace at least per step.
#include "fader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "machine.h"
#include "testing.h"

namespace {

constexpr uint8_t kEntry = 7;

void WriteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortWrite(0x3C8, index);
  PortWrite(0x3C9, red);
  PortWrite(0x3C9, green);
  PortWrite(0x3C9, blue);
}

std::vector<uint8_t> Entry(uint8_t index) {
  const uint8_t* dac = CurrentVideo().dac + index * 3;
  return {dac[0], dac[1], dac[2]};
}

std::vector<uint8_t> Dac() { return std::vector<uint8_t>(CurrentVideo().dac, CurrentVideo().dac + 768); }

// A palette with every value from 0 to 63 in each component.
void WritePattern() {
  for (int i = 0; i < 256; ++i)
    WriteEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64),
               static_cast<uint8_t>((i * 7) % 64));
}

// Steps of 5 seconds each let a stop of the run's clock fall well inside
// the pause after step `step` whatever the retrace phase.
std::string StopAfterStep(int step, int64_t start_ms) {
  return "--stop-at=" + std::to_string(start_ms + (step - 1) * 5000 + 2500);
}

struct StepCase {
  bool fade_in;
  int step;
  std::vector<uint8_t> expected;  // entry kEntry, saved as (63, 1, 20)
};

TEST(Fader, StepCounts) {
  // How long FadeOut(0) takes, so the fade-in stops can be placed after it.
  int64_t fade_out_ms = 0;
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             FadeOut(0);
                             fade_out_ms = static_cast<int64_t>(ClockMilliseconds());
                           }),
            0);
  const StepCase cases[] = {
      {false, 1, {62, 0, 19}}, {false, 20, {43, 0, 0}}, {false, 62, {1, 0, 0}},  {false, 63, {0, 0, 0}},
      {false, 75, {0, 0, 0}},  {true, 1, {1, 1, 1}},    {true, 19, {19, 1, 19}}, {true, 20, {20, 1, 20}},
      {true, 21, {21, 1, 20}}, {true, 62, {62, 1, 20}}, {true, 63, {63, 1, 20}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE((c.fade_in ? "in, step " : "out, step ") + std::to_string(c.step));
    std::string stop = StopAfterStep(c.step, c.fade_in ? fade_out_ms : 0);
    int status = RunTestProgram({stop, "--idle-limit=100000000"}, [&] {
      WriteEntry(kEntry, 63, 1, 20);
      if (c.fade_in) {
        FadeOut(0);
        FadeIn(5000);
      } else {
        FadeOut(5000);
      }
    });
    EXPECT_EQ(status, 124);
    EXPECT_EQ(Entry(kEntry), c.expected);
  }
}

TEST(Fader, ReturnsExactlyToTheSavedPalette) {
  std::vector<uint8_t> before, black(768, 0), after_out;
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             SetVideoMode(0x13);
                             WritePattern();
                             before = Dac();
                             FadeOut(0);
                             after_out = Dac();
                             FadeIn(0);
                           }),
            0);
  EXPECT_EQ(after_out, black);
  EXPECT_EQ(Dac(), before);
  EXPECT_EQ(std::vector<uint8_t>(SavedPalette, SavedPalette + 768), before);
}

TEST(Fader, FadeInRestoresTheGraphicsPaletteAfterTextMode) {
  std::vector<uint8_t> graphics, text;
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             SetVideoMode(0x13);
                             WritePattern();
                             graphics = Dac();
                             FadeOut(0);
                             SetVideoMode(3);
                             text = Dac();
                             FadeIn(0);
                           }),
            0);
  ASSERT_NE(graphics, text);
  EXPECT_EQ(CurrentVideo().mode, 3);
  EXPECT_EQ(Dac(), graphics);
}

TEST(Fader, FadeOfBlackStaysBlack) {
  ASSERT_EQ(RunTestProgram({},
                           [&] {
                             FadeOut(0);
                             FadeOut(0);
                             FadeIn(0);
                           }),
            0);
  EXPECT_EQ(Dac(), std::vector<uint8_t>(768, 0));
}

TEST(Fader, EachStepWaitsForARetrace) {
  // 75 steps at 70.086 frames a second: one frame each with no delay,
  // three frames each when 30 ms must pass before the next retrace.
  const double frame_ms = 1000.0 / 70.086;
  struct Case {
    uint16_t delay;
    double frames;
  };
  for (Case c : {Case{0, 75}, Case{30, 225}}) {
    SCOPED_TRACE(c.delay);
    uint64_t start = 0, end = 0;
    ASSERT_EQ(RunTestProgram({},
                             [&] {
                               start = ClockMilliseconds();
                               FadeOut(c.delay);
                               end = ClockMilliseconds();
                             }),
              0);
    double elapsed = static_cast<double>(end - start);
    EXPECT_GE(elapsed, (c.frames - 1) * frame_ms - 1);
    EXPECT_LE(elapsed, c.frames * frame_ms + 1);
  }
}

}  // namespace
