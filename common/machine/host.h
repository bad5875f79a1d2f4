// The host side of the machine: what the displays read and what they feed
// back.  Programs never include this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc_constants.h"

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

#include <memory>

// The displays.  Each returns nullptr with `error` set when it cannot open.
std::unique_ptr<Display> CreateWindowDisplay(std::string& error);
std::unique_ptr<Display> CreateTerminalDisplay(std::string& error);
// True when a graphical desktop that someone can see can be reached (a
// window opened there shows).  SDL's offscreen and dummy drivers are no
// desktop unless SDL_VIDEODRIVER asks for them.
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

// A user's text (an option, a file name) as a message quotes it: control
// characters, C1 controls in UTF-8 and bytes that are not UTF-8 are written
// as \xNN, so that nothing quoted acts on the terminal or breaks the line.
std::string QuoteForMessage(std::string_view text);

// A file named by a host option or a host key, as the host finds it: a
// relative name is taken from the directory the program was started in,
// whatever directory the program has changed to since.  Every option and
// key that names a file goes through this.
std::string PathFromStartDirectory(std::string_view path);
