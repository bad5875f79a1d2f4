// The machine on the real clock, as the window and terminal displays run
// it: which frames reach the display and how the machine waits.
#include <gtest/gtest.h>
#include <time.h>

#include <memory>
#include <set>
#include <vector>

#include "host.h"
#include "machine.h"
#include "testing.h"

namespace {

// A real-time display that shows nothing: it notes the red value of DAC
// entry 1 in every frame it is given, and sleeps through its waits.
struct Record {
  std::vector<int> reds;
  int waits = 0;
  int zero_waits = 0;
};

class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(Record& record) : record_(record) {}
  bool real_time() const override { return true; }
  void present() override { record_.reds.push_back(CurrentVideo().dac[3]); }
  void poll() override {}
  void wait(int milliseconds) override {
    ++record_.waits;
    if (milliseconds == 0) ++record_.zero_waits;
    timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    nanosleep(&ts, nullptr);
  }
  void shutdown() override {}

 private:
  Record& record_;
};

void WaitRetrace() {
  while (PortRead(0x3DA) & 8) {
  }
  while (!(PortRead(0x3DA) & 8)) {
  }
}

TEST(RealTime, EveryFrameDrawnBetweenTwoRetracesIsShown) {
  Record record;
  RunTestProgramOn(std::make_unique<RecordingDisplay>(record), {}, [] {
    for (int step = 1; step <= 40; ++step) {
      WaitRetrace();
      PortWrite(0x3C8, 1);
      PortWrite(0x3C9, static_cast<uint8_t>(step));
      PortWrite(0x3C9, 0);
      PortWrite(0x3C9, 0);
    }
    WaitRetrace();
  });
  const std::set<int> shown(record.reds.begin(), record.reds.end());
  for (int step = 1; step <= 40; ++step) EXPECT_TRUE(shown.count(step)) << "the frame of step " << step;
}

TEST(RealTime, WaitingForATimedKeySleepsRightUpToIt) {
  Record record;
  std::string keys = "--keys=";
  for (int i = 0; i < 20; ++i) keys += "{wait:3}k";
  RunTestProgramOn(std::make_unique<RecordingDisplay>(record), {keys}, [] {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(WaitKey(), 'k');
  });
  EXPECT_GE(record.waits, 20);
  EXPECT_LE(record.zero_waits, 20) << "the last fraction of a millisecond before a key was spun through";
}

// A real-time display that presses a key at its fifth frame.
class KeyPressingDisplay : public RecordingDisplay {
 public:
  using RecordingDisplay::RecordingDisplay;
  void poll() override {
    if (++polls_ == 5) HostPressKey('k', 0x25);
  }

 private:
  int polls_ = 0;
};

TEST(RealTime, APollSeesAKeyTheDisplayPressesAtItsNextFrame) {
  Record record;
  RunTestProgramOn(std::make_unique<KeyPressingDisplay>(record), {}, [] {
    // The display's frames come 70 times a second; the key arrives at the
    // fifth, well within a second, and then every poll sees it.
    const uint64_t start = ClockMilliseconds();
    int polls = 0;
    while (!KeyWaiting() && ClockMilliseconds() - start < 2000) ++polls;
    EXPECT_TRUE(KeyWaiting()) << "after " << polls << " polls";
    EXPECT_EQ(WaitKey(), 'k');
  });
}

// A real-time display that takes a long time over each new picture, as a
// window may over a whole new frame.
class SlowDisplay : public RecordingDisplay {
 public:
  using RecordingDisplay::RecordingDisplay;
  static constexpr int kDrawMs = 200;
  void present() override {
    const int red = CurrentVideo().dac[3];
    if (red == shown_) return;
    shown_ = red;
    timespec ts{0, kDrawMs * 1000000L};
    nanosleep(&ts, nullptr);
  }

 private:
  int shown_ = -1;
};

TEST(RealTime, APauseCountsFromItsCallNotFromTheFrameShownFirst) {
  Record record;
  RunTestProgramOn(std::make_unique<SlowDisplay>(record), {}, [] {
    WaitRetrace();
    PortWrite(0x3C8, 1);
    PortWrite(0x3C9, 42);
    PortWrite(0x3C9, 0);
    PortWrite(0x3C9, 0);
    const uint64_t start = ClockMilliseconds();
    Pause(100);
    const uint64_t waited = ClockMilliseconds() - start;
    EXPECT_GE(waited, 100u);
    EXPECT_LT(waited, 100u + SlowDisplay::kDrawMs) << "the new picture's drawing was added to the pause";
  });
}

TEST(RealTime, DelayUnitsWaitTheirMicrosecondsOneByOneOrInOneCall) {
  Record record;
  struct Case {
    const char* name;
    void (*wait)();
  } cases[] = {
      {"one by one",
       [] {
         for (int i = 0; i < 30000; ++i) PortRead(0x43);
       }},
      {"in one call", [] { PortReadRepeated(0x43, 30000); }},
      {"in calls of 4096 and 7",
       [] {
         for (int i = 0; i < 7; ++i) {
           PortReadRepeated(0x43, 4096);
           PortReadRepeated(0x43, 7);
         }
       }},
  };
  for (const Case& c : cases) {
    RunTestProgramOn(std::make_unique<RecordingDisplay>(record), {}, [&] {
      const uint64_t start = ClockMilliseconds();
      c.wait();
      EXPECT_GE(ClockMilliseconds() - start, 28u) << c.name;
    });
  }
}

}  // namespace
