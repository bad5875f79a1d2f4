// The terminal's cell painter: a pure step from the adapter's state (text
// cells or pixels, with the palette) to the character cells a terminal of
// a given size shows, and from those cells to the escape sequences that
// put them on the terminal.  Text shows in 24-bit colour with code page 437
// as Unicode; the 320 x 200 mode is scaled down to half-block characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// One character cell of the terminal as drawn.
struct TerminalCell {
  char32_t character = U' ';
  Rgb fg, bg;
  bool operator==(const TerminalCell&) const = default;
};

// The cells of a terminal of `columns` x `lines` showing the adapter's
// picture, row by row.  `blink_on` is the phase of the blink signal:
// blinking characters show while it is true.
std::vector<TerminalCell> PaintCells(const VideoState& video, bool blink_on, int columns, int lines);

// What the terminal shows, and the escape sequences that change it.
class TerminalPainter {
 public:
  // The sequences that bring the terminal from what it shows to `wanted`
  // (cells of a `columns` x `lines` terminal), sending only the cells that
  // differ, then place the cursor as the adapter shows it.
  std::string Update(const std::vector<TerminalCell>& wanted, int columns, int lines, const VideoState& video);
  // The terminal's screen is unknown (cleared, resized): the next Update
  // sends everything.
  void Forget() { drawn_.clear(); }

 private:
  std::vector<TerminalCell> drawn_;
  bool pen_valid_ = false;
  Rgb pen_fg_, pen_bg_;
  int cursor_shape_ = 0;
};

// The text screen's rows above the cursor, down to the last that shows
// anything, in their colours: the closing screen a program ends on stays
// readable above the shell's prompt.  A graphics screen leaves nothing.
std::string ScreenLeftBehind(const VideoState& video);
