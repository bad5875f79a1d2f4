// The machine's own state, shared by the files that implement its
// services.  Neither programs nor displays include this header.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "key_script.h"
#include "machine.h"
#include "pc_constants.h"

namespace pc {

constexpr int kTextMemorySize = 0x8000;
constexpr int kGraphicsMemorySize = 0x10000;
constexpr int kKeyBufferSize = 15;

// Thrown to unwind the program when it ends; caught by RunProgram.
struct ProgramExit {
  int code;
};

using Options = MachineSettings;

// The sound service's state: the mixer the program handed in, and the
// outputs every sample mixed goes to.
struct SoundState {
  bool playing = false;
  bool live = false;  // the audio device pulls the samples
  int rate = 0;
  AudioSource mixer = nullptr;
  int64_t started_ms = 0;
  uint64_t produced = 0;  // samples mixed since the start
  // The run's sound sinks (the recorder's among them), owned by the run.
  std::vector<SoundSink*> sinks;
};

// The scrollback: the text rows that have left the top of the screen since
// the last mode set, oldest first, in a ring of at most `limit` rows that
// grows as rows come (scrollback.cpp).
struct ScrollbackRing {
  size_t limit = 0;  // --scrollback; 0 keeps nothing
  // Rows of kTextRowBytes, the ring, from malloc so that it can grow in
  // place.
  struct Free {
    void operator()(uint8_t* cells) const { std::free(cells); }
  };
  std::unique_ptr<uint8_t, Free> cells;
  size_t capacity = 0;   // rows the ring holds now (at most limit)
  size_t oldest = 0;     // ring row of the oldest kept row
  size_t count = 0;      // rows kept
  uint64_t total = 0;    // rows kept since the history began
  uint64_t history = 0;  // counts the histories begun
};

// The state of the run itself: the settings it was started with, its host
// devices and how it ends (machine.cpp).
struct RunState {
  Options options;
  std::string program_name;
  std::unique_ptr<Display> display;    // nullptr: headless
  std::unique_ptr<AudioDevice> audio;  // nullptr: no sound output
  std::unique_ptr<Recorder> recorder;  // --record, or nullptr
  int64_t next_record_ns = 0;          // the next retrace the recorder has not seen
  // The sound sinks besides the recorder (--audio-out).
  std::vector<std::unique_ptr<SoundSink>> sound_sinks;
  std::function<void(int)> write_outputs;
  bool real_time = false;
  bool close_requested = false;  // the user closed the window

  std::vector<void (*)()> at_end;
  std::string exit_message;  // shown on the host's error output at the end
  // What the program wrote to DOS standard output, for the host's standard
  // output at the end.  A fixed buffer: the text often tells of memory
  // running out.
  char standard_output[512];
  size_t standard_output_used = 0;
  // The file the program opened for reading last, while it is open: its
  // absolute host path and handle, for the host's titles and pictures.
  std::string reading_path;
  int reading_handle = -1;
  bool ending = false;
  // Memory set aside at boot and given back as the program ends, so that
  // the end (the host's outputs, the display's shutdown) has room to work
  // even when the program ran out of memory.
  std::unique_ptr<char[]> end_reserve;
};

// The VGA: video memory and modes, fonts (vga_modes.cpp), the DAC
// (vga_dac.cpp), the cursor and display page of the video BIOS
// (video_bios.cpp).
struct VgaState {
  int mode = 3;
  int rows = kTextRows;
  int char_height = 16;
  bool scan_lines_400 = true;  // what the next mode set uses
  uint8_t text[kTextMemorySize];
  uint8_t graphics[kGraphicsMemorySize];
  uint8_t font[256 * 32];  // block 0, 32 bytes per glyph slot
  uint8_t dac[kPaletteBytes];
  uint8_t attribute_palette[16];
  int dac_read_index = 0, dac_write_index = 0;
  int dac_read_component = 0, dac_write_component = 0;
  int cursor_column = 0, cursor_row = 0;  // 0-based
  uint8_t cursor_start = 6, cursor_end = 7;
  int display_page = 0;
  int display_combination_code = -1;  // reported instead of the adapter's own
};

// The console (console.cpp).
struct ConsoleState {
  uint8_t attribute = 7;
  uint8_t startup_attribute = 7;
  std::string previous_line;     // what the last ReadLine ended with
  bool break_pending = false;    // console break waiting to act
  uint8_t extended_pending = 0;  // scan code WaitKey delivers next
  bool has_extended_pending = false;
};

// The BIOS data area and interrupt vectors (bios.cpp) and the keyboard
// buffer (keyboard.cpp).
struct BiosState {
  uint8_t bios_data[kBiosDataSize];
  std::deque<uint16_t> key_buffer;
  InterruptHandler vectors[256];
  InterruptHandler saved_vectors[256];
};

// The run's clock, in nanoseconds since start, the retrace and the delay
// unit (clock.cpp, vga_crt.cpp).
struct ClockState {
  int64_t clock_ns = 0;
  int64_t last_tick_ns = -1;  // the clock when Tick last ran
  int polls_since_tick = 0;
  int64_t start_real_ns = 0;
  int64_t next_present_ns = 0;  // the next retrace at which a frame is shown (real time)
  int64_t delay_debt_ns = 0;    // port 43h reads not yet waited for (real time)
  int64_t pace_deadline_ns = 0;
  // The stretch of the signal (retrace or display, counted in halves of
  // frames from the start) the status register was last read in.
  int64_t last_retrace_span = -1;
};

// How far the run has come through its key script (clock.cpp).
struct ScriptState {
  size_t next_key = 0;
  int64_t last_press_ns = 0;
};

// The machine of one run: the sum of its devices' states, each declared
// above with the files that keep it.  A run builds a new one, so every
// device starts as its declaration says.
struct Machine : RunState, VgaState, ConsoleState, BiosState, ClockState, ScriptState {
  SoundState sound;           // sound.cpp
  ScrollbackRing scrollback;  // scrollback.cpp
};

constexpr size_t kEndReserveBytes = 4 << 20;

// The machine of the current run (or of the last one, until the next
// boots).
extern Machine* machine;

// Clock and host events: brings the run's clock up to date, presses the
// script keys that are due, presents the picture on real-time displays
// and stops the run at --stop-at or the idle limit.
void Tick();
// Shows the frame on a real-time display now, after a poll of the host's
// events when `poll` is set, and sets the next retrace at which one is
// shown.
void PresentFrame(int64_t now, bool poll);
// The keyboard status poll, which programs make as often as once per drawn
// character: it looks at the clock only when the clock may have moved.  On
// the emulated clock that is when something advanced it; the real clock is
// read every kPollsPerClockRead polls, well under a microsecond apart when
// a program draws at full speed.
constexpr int kPollsPerClockRead = 32;
inline void PollTick();
void StartClock();           // the run's clock starts at 0 now
int64_t Now();               // the run's clock, ns
void AdvanceTo(int64_t ns);  // waits (real) or jumps (emulated) to that moment
// The real clock only: waits for that moment precisely, by the host's
// clock rather than the display's wait, and sets the run's clock to it.
void SleepUntil(int64_t ns);
// The next moment at which the run's clock has something to do, or
// kNever: the next timed key of the script falls due, the run reaches
// --stop-at, or (on the emulated clock, once the script is used up) the
// idle stop.  A timed key already overdue, held back until the BIOS buffer
// has room, is not such a moment: only the program can make the room.
constexpr int64_t kNever = INT64_MAX;
int64_t NextEventDue();
void WaitForKey();      // blocks until the BIOS buffer holds a key
void OfferScriptKey();  // a reading program takes the next untimed key
void PushKey(uint8_t ascii, uint8_t scan);
void ConsoleBreakCheck();  // at output and key reads: act on a console break
int EndRequested();        // the exit status HostRequestEnd asked for, or 0
[[noreturn]] void Finish(int code);

// Video internals
void ResetVideoMode(int mode);
void SetCharHeight(int height);  // scan lines per text row; sets the rows
void LoadStandardPalette(int mode);
void LoadFontGlyphs(const uint8_t* glyphs, int height, int count, int first);
uint8_t* TextCell(int column, int row);  // 0-based

// The scrollback.  A row of the text screen that leaves its top (a line
// feed on the bottom row, a scroll of the whole width) is kept, oldest
// first; a mode set begins a new history.  Rows blanked in place are not
// kept: they never left the screen.
void KeepLeavingRow(const uint8_t* row);  // kTextRowBytes of cells
void BeginScrollbackHistory();

// The devices behind the I/O ports.
uint8_t DacPortRead(uint16_t port);               // 3C8h write index, 3C9h data
void DacPortWrite(uint16_t port, uint8_t value);  // 3C7h, 3C8h, 3C9h
uint8_t InputStatusRead();                        // 3DAh: waits for the retrace's next edge
void DelayUnitReads(uint64_t count);              // 43h: that many delay units, about a microsecond each

// Boots a fresh machine for the run.
void Boot(HostRun& run);

// After the run, the audio device gives the output back.
void CloseSound();
// Silent play (no audio device): mixes what would have played up to `ns`
// of the run's clock, for the recorder that keeps the sound.
void MixSilentSound(int64_t ns);
// Hands the recorder the retraces that fell due before `now`.
void RecordRetraces(int64_t now);

inline void PollTick() {
  Machine& m = *machine;
  if (m.real_time ? ++m.polls_since_tick < kPollsPerClockRead : m.clock_ns == m.last_tick_ns) return;
  m.polls_since_tick = 0;
  Tick();
}

}  // namespace pc
