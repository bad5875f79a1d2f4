// The host side of the machine: what the displays, the audio device and
// the runtime read and what they feed back.  Programs never include this
// header; their build cannot find it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "key_script.h"
#include "pc_constants.h"

// The picture the adapter would put on the monitor.
struct VideoState {
  int mode = 3;                                // 3 (text) or 0x13
  int rows = 25;                               // text rows: 25 or 50
  int char_height = 16;                        // scan lines of a character cell: 16 or 8
  const uint8_t* text = nullptr;               // rows x 160 bytes at B800h
  const uint8_t* pixels = nullptr;             // 64000 bytes at A000h
  const uint8_t* font = nullptr;               // block 0: 256 glyphs of 32 bytes rows
  const uint8_t* dac = nullptr;                // 768 six-bit values
  const uint8_t* attribute_palette = nullptr;  // 16 attribute -> DAC entries
  int cursor_column = 0;                       // 0-based
  int cursor_row = 0;
  uint8_t cursor_start = 6, cursor_end = 7;
  bool cursor_hidden() const { return (cursor_start & 0x20) != 0; }
};

VideoState CurrentVideo();

// The scrollback: the text rows that have left the top of the screen since
// the last mode set, oldest first (see --scrollback).
struct ScrollbackState {
  size_t rows = 0;       // rows kept now
  uint64_t total = 0;    // rows kept since the history began, the dropped ones too
  uint64_t history = 0;  // changes whenever a new history begins
};
ScrollbackState CurrentScrollback();
// Kept row `index`, 0 the oldest: kTextRowBytes of cells.
const uint8_t* ScrollbackRow(size_t index);

// The absolute host path of the file the program opened for reading last,
// while it stays open, or "": what the host's titles and pictures name of
// the file being shown.  Programs never see it.
std::string HostFileBeingRead();

// Keys from the host keyboard: the BIOS ascii and scan code of one key.
void HostPressKey(uint8_t ascii, uint8_t scan);
void HostPressCtrlBreak();
// True while the BIOS keyboard buffer can take another key.
bool HostKeyboardHasRoom();
// The user closed the window: the run ends as a console break would.
void HostCloseRequested();
// The host asks the run to end with exit status `code` (a signal that ends
// a process arrived: 128 plus its number).  At the next moment the machine
// looks at its clock, as it looks for --stop-at, the run ends as at any
// other end: the recording finished, the outputs written, the display put
// back.  Safe to call from any thread; the display's wait is woken.  The
// first request holds.
void HostRequestEnd(int code);
// True once HostRequestEnd has been called during the current run.
bool HostEndRequested();

// Where the program stands, for window titles and messages.
const std::string& ProgramName();
// The run's clock, in milliseconds since the start.
int64_t HostClockMilliseconds();
// The keys of the script not yet pressed (the closing wait not counted).
size_t ScriptKeysLeft();
// True when the run is driven by a script (--keys, --keys-file or
// --stop-at) rather than by a person at the keyboard.
bool HostRunScripted();

// A display: shows the machine's video state and delivers the host's keys.
class Display {
 public:
  virtual ~Display() = default;
  // True for displays that run on the real clock (window, terminal).
  virtual bool real_time() const = 0;
  // Show the current picture (called about 70 times a second while the
  // program runs, and whenever a wait begins).
  virtual void present() = 0;
  // Deliver host keys that have arrived, without waiting.
  virtual void poll() = 0;
  // Wait up to `milliseconds` for host input (delivering it), cheaply.
  virtual void wait(int milliseconds) = 0;
  // The same wait to the nanosecond, in one sleep; false, without waiting,
  // for a display that cannot wait that finely.
  virtual bool wait_exactly(int64_t /*nanoseconds*/) { return false; }
  // Put the host back as it was (terminal modes, window).
  virtual void shutdown() = 0;
  // Called from another thread once the host has asked the run to end
  // (HostRequestEnd): a wait in progress, or the next one, returns at once.
  virtual void wake() {}
};

// Mixes the next `count` samples of 16-bit mono sound into `samples`.
using AudioSource = void (*)(int16_t* samples, size_t count);

// The host's sound output, which plays what the machine's sound service
// mixes, on a thread of its own.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Finds out whether the host has an audio output.
  virtual void init() = 0;
  // Starts pulling samples from `source` at `rate` a second; false when no
  // output could be opened, and then nothing is pulled.
  virtual bool play(int rate, AudioSource source) = 0;
  // Keeps the source from being called between the two.
  virtual void lock() = 0;
  virtual void unlock() = 0;
  // Stops the pulling at once, without giving the output back: once it
  // returns, the source is not called again.
  virtual void pause() = 0;
  // Gives the output back to the host.  Called once the run has ended,
  // because the host's sound libraries may take a while over it.
  virtual void close() = 0;
};

// An output that keeps the sound as the run goes (the WAV file of
// --audio-out, the recording's sound track).  The sound service is the one
// place the machine hands its sound out: every sample it mixes goes to
// each sink of the run, the same samples in the same order, whether an
// audio device plays them or the music plays in silence.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // The music starts, mixed at `rate` samples a second.
  virtual void sound_started(int /*rate*/) {}
  // `count` mono samples at `rate` a second, the first of them heard at
  // `first_ns` of the run's clock.  Called from the audio device's thread
  // while an audio output plays.
  virtual void audio(const int16_t* samples, size_t count, int rate, int64_t first_ns) = 0;
  // The music stopped (the program stopped it, or the run ended): nothing
  // comes until it starts again.  `complete` is false when memory ran out
  // as the last of it was mixed, which is then missing.
  virtual void sound_stopped(bool /*complete*/) noexcept {}
};

// An output that keeps what the display shows, and the sound, as the run
// goes.  The machine tells it of every vertical retrace of the emulated
// VGA (on the real clock, of the latest one at each frame the display
// shows) and, as one of the run's sound sinks, of every sound sample
// produced.
class Recorder : public SoundSink {
 public:
  // The retrace at `ns` of the run's clock fell due, and `video` is what
  // the monitor shows from it until the next one.
  virtual void retrace(int64_t ns, const VideoState& video) = 0;
  // The run ends at `end_ns` of its clock with `video` on the screen: the
  // file is finished, what the program left as its last picture.
  virtual void close(int64_t end_ns, const VideoState& video) = 0;
};

// The display adapter the BIOS reports (--adapter).
enum class AdapterSetting {
  kVgaColor,
  kVgaMono,
  kEgaColor,
  kEgaMono,
  kMcgaColor,
  kMcgaMono,
  kCga,
  kMda,
  kNone
};

// A user's text (an option, a file name) as a message quotes it: control
// characters, C1 controls in UTF-8 and bytes that are not UTF-8 are written
// as \xNN, so that nothing quoted acts on the terminal or breaks the line.
std::string QuoteForMessage(std::string_view text);

// A relative name taken from `directory` ("" when the host cannot say):
// the one way the runtime's reading of the options and the window's
// screenshots join a name to the directory the program was started in,
// whatever directory the program has changed to since.
std::string PathFromDirectory(std::string_view directory, std::string_view path);

// What the machine takes of the host options for one run: the key script
// and when the run stops, the scrollback's size and the adapter the BIOS
// reports.  The runtime reads the options (common/runtime/host_options.h);
// the displays and outputs take the rest of them from it.
struct MachineSettings {
  std::vector<ScriptKey> keys;
  bool scripted = false;  // --keys or --keys-file was given
  int64_t idle_limit_ms = 60000;
  int64_t stop_at_ms = -1;
  AdapterSetting adapter = AdapterSetting::kVgaColor;
  // The text rows that leave the top of the screen kept for the displays'
  // scrollback and --tall-snapshot, at most this many (0: none).
  int64_t scrollback_rows = kDefaultScrollbackRows;
  static constexpr int64_t kDefaultScrollbackRows = 10000;
  static constexpr int64_t kMostScrollbackRows = 1000000;
  // True when the run is driven by a script (--keys, --keys-file or
  // --stop-at) rather than by a person at the keyboard.
  bool run_scripted() const { return scripted || stop_at_ms >= 0; }
};

// The host devices of one run.  A run without a display is headless: the
// run's clock is emulated and nothing is shown.  A run without an audio
// device plays its music in silence.
struct HostDevices {
  std::unique_ptr<Display> display;
  std::unique_ptr<AudioDevice> audio;
  std::unique_ptr<Recorder> recorder;  // --record, or nullptr
  // The outputs that keep the sound besides the recorder (--audio-out).
  std::vector<std::unique_ptr<SoundSink>> sound_sinks;
};

// One run of a program as the runtime starts it.
struct HostRun {
  MachineSettings settings;
  std::string program_name;
  // Opens the devices once the machine knows the program's name and its
  // settings; none are opened when it is not set.
  std::function<HostDevices()> open_devices;
  // Writes what the run leaves behind (--snapshot, --dump) as it ends,
  // with the exit status, while the display still shows the last screen.
  std::function<void(int code)> write_outputs;
  // The display-combination code the video BIOS reports instead of the
  // adapter's own (any value, the reserved ones included); -1 for none.
  int display_combination_code = -1;
};

// Boots a fresh machine for the run, runs the body and returns the exit
// status.  The machine's state stays readable afterwards until the next
// run boots a new one.
int RunOnMachine(HostRun run, const std::function<void()>& body);
