// The sound service's one way out: every sample mixed reaches each of the
// run's sound sinks, in order and timed from the music's start, between a
// start and a stop, whether an audio device pulls the samples or the music
// plays in silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine.h"
#include "testing.h"

namespace {

constexpr int kRate = 10000;

// The mixer: a count of the samples mixed since the music started.
int16_t next_sample = 0;
void CountingMixer(int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) samples[i] = next_sample++;
}

// What one sink heard: its calls in order, and the samples.
struct Heard {
  std::vector<std::string> calls;
  std::vector<int16_t> samples;
  // The moment each sample was said to be heard at, in whole
  // nanoseconds from the run's start.
  std::vector<int64_t> moments;
};

class LoggedSink : public SoundSink {
 public:
  explicit LoggedSink(Heard& heard) : heard_(heard) {}
  void sound_started(int rate) override { heard_.calls.push_back("start " + std::to_string(rate)); }
  void audio(const int16_t* samples, size_t count, int rate, int64_t first_ns) override {
    if (heard_.calls.empty() || heard_.calls.back() != "audio") heard_.calls.push_back("audio");
    for (size_t i = 0; i < count; ++i) {
      heard_.samples.push_back(samples[i]);
      heard_.moments.push_back(first_ns + static_cast<int64_t>(i) * 1000000000 / rate);
    }
  }
  void sound_stopped(bool complete) noexcept override {
    heard_.calls.push_back(complete ? "stop" : "stop incomplete");
  }

 private:
  Heard& heard_;
};

// An audio device that plays at once and whose pulls the test makes.
struct Device {
  AudioSource source = nullptr;
};

class PulledAudio : public AudioDevice {
 public:
  explicit PulledAudio(Device& device) : device_(device) {}
  void init() override {}
  bool play(int, AudioSource source) override {
    device_.source = source;
    return true;
  }
  void lock() override {}
  void unlock() override {}
  void pause() override { device_.source = nullptr; }
  void close() override {}

 private:
  Device& device_;
};

void Pull(Device& device, size_t count) {
  std::vector<int16_t> samples(count);
  if (device.source) device.source(samples.data(), count);
}

TEST(SoundSinks, HearEverySampleMixedBetweenTheStartAndTheStop) {
  struct Case {
    const char* name;
    bool device;      // an audio device pulls the samples
    size_t expected;  // samples each sink hears
  };
  // Silent play mixes what the 250 ms of the run's clock played; the
  // device plays what it pulled, 3 x 1000 samples.
  const Case cases[] = {
      {"silent", false, 2500},
      {"device", true, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heard first, second;
    Device device;
    TestMachine setup;
    if (c.device) setup.audio = std::make_unique<PulledAudio>(device);
    setup.sound_sinks.push_back(std::make_unique<LoggedSink>(first));
    setup.sound_sinks.push_back(std::make_unique<LoggedSink>(second));
    int64_t started_ms = -1;
    next_sample = 0;
    const int code = RunTestProgram(
        {"--idle-limit=100000"},
        [&] {
          Pause(100);
          started_ms = static_cast<int64_t>(ClockMilliseconds());
          StartSound(kRate, CountingMixer);
          for (int i = 0; i < 3; ++i) Pull(device, 1000);
          Pause(250);
          StopSound();
          // Nothing more is heard once the music stopped.
          Pull(device, 1000);
          Pause(100);
        },
        std::move(setup));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"start 10000", "audio", "stop"}));
    ASSERT_EQ(first.samples.size(), c.expected);
    for (size_t i = 0; i < first.samples.size(); ++i) {
      ASSERT_EQ(first.samples[i], static_cast<int16_t>(i)) << i;
      ASSERT_EQ(first.moments[i], started_ms * 1000000 + static_cast<int64_t>(i) * 100000) << i;
    }
    // Every sink hears the same.
    EXPECT_EQ(second.calls, first.calls);
    EXPECT_EQ(second.samples, first.samples);
    EXPECT_EQ(second.moments, first.moments);
  }
}

// Each stretch of music is heard from its own start: the moments count
// from it, and a sink hears a start and a stop for each.  The music a
// program leaves playing stops as the run ends.
TEST(SoundSinks, EachStretchOfMusicHasItsStartAndStop) {
  Heard heard;
  TestMachine setup;
  setup.sound_sinks.push_back(std::make_unique<LoggedSink>(heard));
  next_sample = 0;
  int64_t second_ms = -1;
  RunTestProgram(
      {"--idle-limit=100000"},
      [&] {
        StartSound(kRate, CountingMixer);
        Pause(10);
        StopSound();
        Pause(50);
        second_ms = static_cast<int64_t>(ClockMilliseconds());
        StartSound(kRate, CountingMixer);
        Pause(20);
        // An at-end procedure stops it, as the music player's does.
        AtProgramEnd([] { StopSound(); });
      },
      std::move(setup));
  EXPECT_EQ(heard.calls,
            (std::vector<std::string>{"start 10000", "audio", "stop", "start 10000", "audio", "stop"}));
  ASSERT_EQ(heard.samples.size(), 300u);
  EXPECT_EQ(heard.samples[100], 100);
  EXPECT_EQ(heard.moments[100], second_ms * 1000000);
  EXPECT_EQ(heard.moments[299], second_ms * 1000000 + 199 * 100000);
}

}  // namespace
