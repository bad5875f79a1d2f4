// The machine's own state, shared by the files that implement its
// services.  Neither programs nor displays include this header.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "key_script.h"
#include "machine.h"

namespace pc {

constexpr int kTextMemorySize = 0x8000;
constexpr int kGraphicsMemorySize = 0x10000;
constexpr int kKeyBufferSize = 15;
// One VGA frame: 449 lines of 100 character clocks of 9 dots at 28.322 MHz
// (70.086 Hz).  Frame n starts with its vertical retrace at n frames of the
// run's clock.
constexpr int64_t kFrameNs = 14268060;

// Thrown to unwind the program when it ends; caught by RunProgram.
struct ProgramExit {
  int code;
};

enum class AdapterSetting { kVgaColor, kVgaMono, kEgaColor, kEgaMono, kMcgaColor, kMcgaMono, kCga, kMda, kNone };

struct Options {
  std::string display;          // "", "window", "terminal", "headless"
  std::vector<ScriptKey> keys;
  bool scripted = false;        // --keys or --keys-file was given
  int64_t idle_limit_ms = 60000;
  int64_t stop_at_ms = -1;
  std::string snapshot;
  std::string dump;
  std::string audio_out;
  RecordSettings record;        // --record and its bounds (path "" for none)
  AdapterSetting adapter = AdapterSetting::kVgaColor;
};

struct Machine {
  Options options;
  std::string program_name;
  std::unique_ptr<Display> display;
  bool real_time = false;
  std::unique_ptr<Recorder> recorder;   // --record
  int64_t next_record_ns = 0;           // the next retrace the recorder has not seen
  void (*silent_mixer)(int64_t ns) = nullptr;

  // Video
  int mode = 3;
  int rows = 25;
  int char_height = 16;
  bool scan_lines_400 = true;     // what the next mode set uses
  uint8_t text[kTextMemorySize];
  uint8_t graphics[kGraphicsMemorySize];
  uint8_t font[256 * 32];          // block 0, 32 bytes per glyph slot
  uint8_t dac[768];
  uint8_t attribute_palette[16];
  int dac_read_index = 0, dac_write_index = 0;
  int dac_read_component = 0, dac_write_component = 0;
  int cursor_column = 0, cursor_row = 0;  // 0-based
  uint8_t cursor_start = 6, cursor_end = 7;
  int display_page = 0;

  // Console
  uint8_t attribute = 7;
  uint8_t startup_attribute = 7;
  std::string previous_line;       // what the last ReadLine ended with
  bool break_pending = false;      // console break waiting to act
  uint8_t extended_pending = 0;    // scan code WaitKey delivers next
  bool has_extended_pending = false;

  // BIOS
  uint8_t bios_data[256];
  std::deque<uint16_t> key_buffer;
  InterruptHandler vectors[256];
  InterruptHandler saved_vectors[256];

  // Clock, in nanoseconds since start.
  int64_t clock_ns = 0;
  int64_t last_tick_ns = -1;       // the clock when Tick last ran
  int polls_since_tick = 0;
  int64_t start_real_ns = 0;
  int64_t next_present_ns = 0;     // the next retrace at which a frame is shown (real time)
  int64_t delay_debt_ns = 0;       // port 43h reads not yet waited for (real time)
  int64_t pace_deadline_ns = 0;
  int last_retrace_state = -1;

  // Key script
  size_t next_key = 0;
  int64_t last_press_ns = 0;

  std::vector<void (*)()> at_end;
  std::string exit_message;        // shown on the host's error output at the end
  bool ending = false;
};

extern Machine* machine;

// Clock and host events: brings the run's clock up to date, presses the
// script keys that are due, presents the picture on real-time displays
// and stops the run at --stop-at or the idle limit.
void Tick();
// The keyboard status poll, which programs make as often as once per drawn
// character: it looks at the clock only when the clock may have moved.  On
// the emulated clock that is when something advanced it; the real clock is
// read every kPollsPerClockRead polls, well under a microsecond apart when
// a program draws at full speed.
constexpr int kPollsPerClockRead = 32;
inline void PollTick();
int64_t Now();                 // the run's clock, ns
void AdvanceTo(int64_t ns);    // waits (real) or jumps (emulated) to that moment
void WaitForKey();             // blocks until the BIOS buffer holds a key
void OfferScriptKey();         // a reading program takes the next untimed key
void PushKey(uint8_t ascii, uint8_t scan);
void ConsoleBreakCheck();      // at output and key reads: act on a console break
[[noreturn]] void Finish(int code);

// Video internals
void ResetVideoMode(int mode);
void LoadStandardPalette(int mode);
void LoadFontGlyphs(const uint8_t* glyphs, int height, int count, int first);
uint8_t* TextCell(int column, int row);   // 0-based

bool ParseOptions(int argc, char** argv, Options& options, std::vector<std::string>& rest,
                  std::string& error);
void WriteDump(const std::string& path, int code);
void WriteSnapshot(const std::string& path);
void Boot(const Options& options, const char* name, bool for_test);
std::unique_ptr<Display> CreateHeadlessDisplay();

inline void PollTick() {
  Machine& m = *machine;
  if (m.real_time ? ++m.polls_since_tick < kPollsPerClockRead : m.clock_ns == m.last_tick_ns) return;
  m.polls_since_tick = 0;
  Tick();
}

}  // namespace pc
