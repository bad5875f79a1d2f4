// The music player as musintro relies on it, on the headless machine with
// the music written to a WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "machine.h"
#include "minimod.h"
#include "testing.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("minimod_test_" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The samples of a 16-bit mono WAV file written by the player.
std::vector<int16_t> ReadWav(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return samples;
}

bool Silent(const std::vector<int16_t>& samples) {
  for (int16_t s : samples) {
    if (s != 0) return false;
  }
  return true;
}

// Plays `module` for `ms` milliseconds of the machine's clock with the
// given volumes and volume-slide switch; returns ModPlay's status.
uint16_t PlayFor(const std::string& wav, const std::string& module, unsigned ms, uint8_t volume = 255,
                 uint16_t slides_off = 0) {
  uint16_t status = 99;
  RunTestProgram({"--audio-out=" + wav, "--idle-limit=100000"}, [&] {
    ModInit();
    ModSetVolumes(volume, volume, volume, volume);
    ModPlay(status, 2, 10000, slides_off, kModLoopFromStart, module);
    Pause(ms);
    ModStop();
  });
  return status;
}

// A position jump (effect Bxx) on the last row of a pattern.
struct Jump {
  int from_position = -1;  // -1: no jump
  int to_position = 0;
};

// A three-position module whose patterns each strike one short note, a
// different one in each, with restart byte 1 and perhaps a position jump.
std::vector<uint8_t> ThreeNoteModule(Jump jump = {}) {
  std::vector<uint8_t> m(1084, 0);
  std::memcpy(&m[0], "three notes", 11);
  uint8_t* first = &m[20];
  first[22] = 1000 >> 8;  // 1000 words of sample data
  first[23] = 1000 & 0xFF;
  first[25] = 64;  // volume
  first[29] = 1;   // repeat length 1 word: no repeat
  m[950] = 3;
  m[951] = 1;
  m[952] = 0;
  m[953] = 1;
  m[954] = 2;
  std::memcpy(&m[1080], "M.K.", 4);
  const int periods[3] = {428, 214, 320};
  for (int pattern = 0; pattern < 3; ++pattern) {
    std::vector<uint8_t> cells(1024, 0);
    cells[0] = static_cast<uint8_t>(periods[pattern] >> 8);
    cells[1] = static_cast<uint8_t>(periods[pattern] & 0xFF);
    cells[2] = 0x10;  // instrument 1
    if (pattern == jump.from_position) {
      uint8_t* last_row_channel_2 = &cells[63 * 16 + 4];
      last_row_channel_2[2] = 0x0B;
      last_row_channel_2[3] = static_cast<uint8_t>(jump.to_position);
    }
    m.insert(m.end(), cells.begin(), cells.end());
  }
  for (int i = 0; i < 2000; ++i) m.push_back(i < 2 ? 0 : static_cast<uint8_t>((i * 7) % 200 - 100));
  return m;
}

// One position of the three-note module: 64 rows of 6 ticks of 200 samples.
constexpr size_t kPosition = 64 * 6 * 200;

// libxmp goes on at the module's restart byte after the last position;
// the player takes the song back to position 0 instead, so the second
// pass sounds exactly as the first.
TEST(MiniMod, SongStartsAgainFromPositionZero) {
  Scratch scratch;
  WriteBytes(scratch.path("three.mod"), ThreeNoteModule());
  const std::string wav = scratch.path("out.wav");
  ASSERT_EQ(PlayFor(wav, scratch.path("three.mod"), 50000), kModPlaying);
  const std::vector<int16_t> samples = ReadWav(wav);
  ASSERT_EQ(samples.size(), 500000u);
  constexpr size_t kPass = 3 * kPosition;
  const std::vector<int16_t> first(samples.begin(), samples.begin() + kPass);
  const std::vector<int16_t> second(samples.begin() + kPass, samples.begin() + 2 * kPass);
  EXPECT_FALSE(Silent(first));
  EXPECT_TRUE(first == second);
}

// A position jump goes where it says, back or forward; only the song's
// end, or a jump past it, leads to position 0.  Each position sounds its
// own note, so the order of positions played can be heard in the music.
TEST(MiniMod, PositionJumpsGoWhereTheySay) {
  const struct {
    const char* name;
    Jump jump;
    std::vector<int> positions;
  } kCases[] = {
      {"back from 2 to 1", {2, 1}, {0, 1, 2, 1, 2, 1, 2}},
      {"forward from 0 to 2", {0, 2}, {0, 2, 0, 2, 0, 2, 0}},
      {"from 1 to itself", {1, 1}, {0, 1, 1, 1, 1, 1, 1}},
      {"from 2 past the end", {2, 9}, {0, 1, 2, 0, 1, 2, 0}},
      {"no jump", {}, {0, 1, 2, 0, 1, 2, 0}},
  };
  Scratch scratch;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(scratch.path("jump.mod"), ThreeNoteModule(c.jump));
    const std::string wav = scratch.path("out.wav");
    const size_t count = c.positions.size();
    ASSERT_EQ(PlayFor(wav, scratch.path("jump.mod"), static_cast<unsigned>(count * kPosition / 10)),
              kModPlaying);
    const std::vector<int16_t> samples = ReadWav(wav);
    ASSERT_EQ(samples.size(), count * kPosition);
    auto part = [&](size_t i) {
      return std::vector<int16_t>(samples.begin() + static_cast<long>(i * kPosition),
                                  samples.begin() + static_cast<long>((i + 1) * kPosition));
    };
    // Each stretch sounds as the first stretch of the same position did,
    // and unlike the first stretch of any other position.
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = 0; j < i; ++j) {
        const bool first_of_its_position =
            std::find(c.positions.begin(), c.positions.begin() + static_cast<long>(j), c.positions[j]) ==
            c.positions.begin() + static_cast<long>(j);
        if (!first_of_its_position) continue;
        EXPECT_EQ(part(i) == part(j), c.positions[i] == c.positions[j]) << "stretches " << j << " and " << i;
      }
    }
  }
}

TEST(MiniMod, ChannelVolumesScaleTheSound) {
  Scratch scratch;
  const std::string wav = scratch.path("out.wav");
  ASSERT_EQ(PlayFor(wav, ZOVAR_MODULE, 3000, 0), kModPlaying);
  EXPECT_TRUE(Silent(ReadWav(wav)));
  ASSERT_EQ(PlayFor(wav, ZOVAR_MODULE, 3000, 255), kModPlaying);
  EXPECT_FALSE(Silent(ReadWav(wav)));
}

// The module's lead fades notes out with volume slides; switched off, the
// notes hold their volume and the music differs.
TEST(MiniMod, VolumeSlidesCanBeSwitchedOff) {
  Scratch scratch;
  ASSERT_EQ(PlayFor(scratch.path("on.wav"), ZOVAR_MODULE, 20000, 255, 0), kModPlaying);
  ASSERT_EQ(PlayFor(scratch.path("off.wav"), ZOVAR_MODULE, 20000, 255, 1), kModPlaying);
  EXPECT_NE(ReadWav(scratch.path("on.wav")), ReadWav(scratch.path("off.wav")));
}

TEST(MiniMod, StatusesAndStops) {
  Scratch scratch;
  const std::string wav = scratch.path("out.wav");
  uint16_t first = 99, second = 99, missing = 99;
  RunTestProgram({"--audio-out=" + wav}, [&] {
    ModInit();
    ModStop();  // nothing plays: nothing happens
    ModPlay(missing, 2, 10000, 0, kModLoopFromStart, scratch.path("absent.dat"));
    ModSetVolumes(255, 255, 255, 255);
    ModPlay(first, 2, 10000, 0, kModLoopFromStart, ZOVAR_MODULE);
    ModPlay(second, 2, 10000, 0, kModLoopFromStart, ZOVAR_MODULE);
    Pause(2000);
    ModStop();
    ModStop();
  });
  EXPECT_EQ(missing, kModFileError);
  EXPECT_EQ(first, kModPlaying);
  EXPECT_EQ(second, kModAlreadyPlaying);
  // The module that was playing went on to the stop.
  const std::vector<int16_t> samples = ReadWav(wav);
  EXPECT_EQ(samples.size(), 20000u);
  EXPECT_FALSE(Silent(std::vector<int16_t>(samples.end() - 5000, samples.end())));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Memory running out while ModStop mixes the music for --audio-out (a
// million seconds of it, under a 4 GiB address-space limit) loses only
// that file: ModStop throws nothing, says why on the error output, leaves
// the player stopped, and runs again harmlessly, both when called and at
// the program's end.  The player then plays a module again as before.
TEST(MiniMod, StopSurvivesMemoryRunningOut) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
  Scratch scratch;
  const std::string wav = scratch.path("out.wav");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = std::min<rlim_t>(saved.rlim_max, rlim_t{4} << 30);
  uint16_t first = 99, again = 99;
  testing::internal::CaptureStderr();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  const int exit_code = RunTestProgram({"--audio-out=" + wav, "--idle-limit=2000000000"}, [&] {
    ModInit();
    ModSetVolumes(255, 255, 255, 255);
    ModPlay(first, 2, 10000, 0, kModLoopFromStart, ZOVAR_MODULE);
    Pause(1000000000);
    ModStop();
    ModStop();
    ModPlay(again, 2, 10000, 0, kModLoopFromStart, ZOVAR_MODULE);
    Pause(1000);
  });
  setrlimit(RLIMIT_AS, &saved);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(first, kModPlaying);
  EXPECT_EQ(again, kModPlaying);
  EXPECT_NE(errors.find("test: not enough memory to write the music to " + wav), std::string::npos) << errors;
  // The second module was stopped at the program's end and written whole.
  EXPECT_EQ(ReadWav(wav).size(), 10000u);
}

// What the machine asked of the host's devices, in order, and the source
// the audio device pulls samples from while it plays.
struct HostLog {
  std::vector<std::string> events;
  AudioSource source = nullptr;

  // The audio thread's part: pulls samples while the device plays.
  void Pull(std::vector<int16_t>& heard, size_t count) const {
    if (!source) return;
    std::vector<int16_t> samples(count);
    source(samples.data(), count);
    heard.insert(heard.end(), samples.begin(), samples.end());
  }
};

class LoggedAudio : public AudioDevice {
 public:
  explicit LoggedAudio(HostLog& log) : log_(log) {}
  void init() override { log_.events.push_back("init"); }
  bool play(int rate, AudioSource source) override {
    log_.events.push_back("play " + std::to_string(rate));
    log_.source = source;
    return true;
  }
  void lock() override {}
  void unlock() override {}
  void pause() override {
    log_.events.push_back("pause");
    log_.source = nullptr;
  }
  void close() override { log_.events.push_back("close"); }

 private:
  HostLog& log_;
};

class LoggedDisplay : public Display {
 public:
  explicit LoggedDisplay(HostLog& log) : log_(log) {}
  bool real_time() const override { return false; }
  void present() override {}
  void poll() override {}
  void wait(int) override {}
  void shutdown() override { log_.events.push_back("display shutdown"); }

 private:
  HostLog& log_;
};

// On an audio output the music is what the device pulls, and ModStop only
// pauses the device: once it returns nothing is pulled, and the device is
// given back after the run, when the display has closed, so that the sound
// libraries' slow close falls outside the program's time.  The WAV file
// holds exactly what the device pulled.
TEST(MiniMod, StopPausesTheDeviceAndTheRunClosesIt) {
  Scratch scratch;
  const std::string wav = scratch.path("out.wav");
  HostLog log;
  std::vector<int16_t> heard;
  TestMachine setup;
  setup.display = std::make_unique<LoggedDisplay>(log);
  setup.audio = std::make_unique<LoggedAudio>(log);
  uint16_t status = 99;
  const int code = RunTestProgram(
      {"--audio-out=" + wav},
      [&] {
        ModInit();
        ModSetVolumes(255, 255, 255, 255);
        ModPlay(status, 2, 10000, 0, kModLoopFromStart, ZOVAR_MODULE);
        log.Pull(heard, 4096);
        log.Pull(heard, 4096);
        ModStop();
        log.events.push_back("stopped");
        log.Pull(heard, 4096);
      },
      std::move(setup));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(status, kModPlaying);
  EXPECT_EQ(log.events, (std::vector<std::string>{"init", "play 10000", "pause", "stopped",
                                                  "display shutdown", "close"}));
  ASSERT_EQ(heard.size(), 8192u);
  EXPECT_FALSE(Silent(heard));
  EXPECT_EQ(ReadWav(wav), heard);
}

// A host stop (here the --stop-at limit) ends the music as ModStop does,
// and the music written covers the run up to that moment.
TEST(MiniMod, HostStopEndsTheMusic) {
  Scratch scratch;
  const std::string wav = scratch.path("out.wav");
  uint16_t status = 99;
  const int exit_code = RunTestProgram({"--audio-out=" + wav, "--stop-at=1500"}, [&] {
    ModInit();
    ModSetVolumes(255, 255, 255, 255);
    ModPlay(status, 2, 10000, 0, kModLoopFromStart, ZOVAR_MODULE);
    Pause(10000);
  });
  EXPECT_EQ(exit_code, 124);
  EXPECT_EQ(status, kModPlaying);
  EXPECT_EQ(ReadWav(wav).size(), 15000u);
}

}  // namespace
