// The host side of the machine: what the displays read and what they feed
// back.  Programs never include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The picture the adapter would put on the monitor.
struct VideoState {
  int mode = 3;                 // 3 (text) or 0x13
  int rows = 25;                // text rows: 25 or 50
  int char_height = 16;         // scan lines of a character cell: 16 or 8
  const uint8_t* text = nullptr;      // rows x 160 bytes at B800h
  const uint8_t* pixels = nullptr;    // 64000 bytes at A000h
  const uint8_t* font = nullptr;      // block 0: 256 glyphs of 32 bytes rows
  const uint8_t* dac = nullptr;       // 768 six-bit values
  const uint8_t* attribute_palette = nullptr;  // 16 attribute -> DAC entries
  int cursor_column = 0;        // 0-based
  int cursor_row = 0;
  uint8_t cursor_start = 6, cursor_end = 7;
  bool cursor_hidden() const { return (cursor_start & 0x20) != 0; }
};

VideoState CurrentVideo();

// Keys from the host keyboard: the BIOS ascii and scan code of one key.
void HostPressKey(uint8_t ascii, uint8_t scan);
void HostPressCtrlBreak();
// True while the BIOS keyboard buffer can take another key.
bool HostKeyboardHasRoom();
// The user closed the window: the run ends as a console break would.
void HostCloseRequested();

// Where the program stands, for window titles and messages.
const std::string& ProgramName();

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
  // Put the host back as it was (terminal modes, window).
  virtual void shutdown() = 0;
};

// The displays.  Each returns nullptr with `error` set when it cannot open.
std::unique_ptr<Display> CreateWindowDisplay(std::string& error);
std::unique_ptr<Display> CreateTerminalDisplay(std::string& error);
// True when a graphical desktop can be reached (a window can be opened).
bool GraphicalDisplayAvailable();

// --audio-out=FILE.wav: where the music that plays is also written ("" for
// none).
const std::string& AudioOutputPath();
// True when the run is driven by a script (--keys, --keys-file or
// --stop-at) rather than by a person at the keyboard.
bool HostRunScripted();
// True when the run's clock is the real one (window and terminal displays);
// false on the headless display, whose clock is emulated.
bool RealTimeClock();

// Sound on its way to the host, for the outputs that keep it (--record):
// `count` mono samples at `rate` Hz, the first of them heard at `first_ns`
// of the run's clock.  A music player calls it with every sample it
// produces, from its audio thread when it has an audio output.
void HostAudioProduced(const int16_t* samples, size_t count, int rate, int64_t first_ns);
// A music player with no audio output (always on the emulated clock) mixes
// nothing until it is asked: `mix_until` produces its samples up to a moment
// of the run's clock, and the machine calls it as the clock passes each
// retrace while an output keeps the sound.  nullptr when the music stops.
void HostSetSilentMixer(void (*mix_until)(int64_t ns));
// True when an output keeps the sound (--record).
bool HostKeepsSound();

// --record=FILE: the run kept as a video with its sound.
struct RecordSettings {
  std::string path;
  int width = 0, height = 0;   // 0: the format's own frame size
  int64_t from_ms = 0;         // the span of the run's clock kept
  int64_t to_ms = -1;          // -1: until the run ends
};

// An output that keeps what the display shows as the run goes.
class Recorder {
 public:
  virtual ~Recorder() = default;
  // The vertical retrace at `ns` of the run's clock fell due, and `video`
  // is the picture the monitor shows from it until the next one.
  virtual void retrace(int64_t ns, const VideoState& video) = 0;
  // Sound samples, as HostAudioProduced receives them (any thread).
  virtual void audio(const int16_t* samples, size_t count, int rate, int64_t first_ns) = 0;
  // The run ended at `end_ns` of its clock: the file is finished.
  virtual void close(int64_t end_ns) = 0;
};

// Opens the recording's file, or returns nullptr with `error` set.
std::unique_ptr<Recorder> CreateRecorder(const RecordSettings& settings, const std::string& program_name,
                                         std::string& error);
// True when `path` ends in an extension that names a recording format.
bool RecordingFormatKnown(const std::string& path);
