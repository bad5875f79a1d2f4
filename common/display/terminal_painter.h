// The terminal's cell painter: a pure step from the adapter's state (text
// cells or pixels, with the palette) to the character cells a terminal of
// a given size shows, and from those cells to the escape sequences that
// put them on the terminal.  Text shows with code page 437 as Unicode, in
// the colours the terminal can show (24-bit, the 256-colour palette or the
// 16 ANSI colours); the 320 x 200 mode is scaled down to half-block
// characters.
//
// A terminal smaller than the text screen keeps its top line for a notice
// ("terminal 80x24: 80x25 needed, enlarge it") and shows the screen's
// bottom rows below it, where the programs' prompts are.  An 80 x 50
// screen in a terminal of 25 to 49 rows is drawn two text rows a terminal
// row in half blocks, each cell one colour: its foreground when its glyph
// covers at least half of the cell, else its background.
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

// What the terminal can show.
struct TerminalKind {
  TerminalColours colours = TerminalColours::kDirect;
  // The Linux console: only the characters its font has (Latin-1, the box
  // and block characters), and backgrounds of the first 8 colours.
  bool linux_console = false;
};

// The terminal's kind from the environment at start: --colors when given
// (`asked`), else 24-bit when COLORTERM says truecolor or 24bit, 256
// colours for a TERM of 256 colours, else 16.  The Linux console (TERM
// linux) has 16 colours.  Either string may be null.
TerminalKind TerminalKindFrom(TerminalColours asked, const char* colorterm, const char* term);

// How the text screen lies on a terminal of a given size.
struct TextLayout {
  bool notice = false;       // the top line says the terminal is too small
  bool half_blocks = false;  // two text rows a terminal row
  int first_row = 0;         // the first screen row shown (in half blocks: its pair)
  int top = 0;               // the terminal line it shows on
  int lines_needed = 25;     // the terminal lines the screen needs in full
};
TextLayout LayOutText(const VideoState& video, int columns, int lines);

// The notice a terminal too small for the screen shows on its top line.
std::string SizeNotice(int columns, int lines, int lines_needed);

// The colour index of the 256-colour palette nearest to `c`, from its
// 6x6x6 cube and its grey ramp.
int Nearest256(Rgb c);
// The ANSI colour (0-15, ANSI's order: 1 is red) nearest to `c`, or of
// the first `count` only.
int NearestAnsi(Rgb c, int count = 16);
// The character the Linux console's font shows for `c`: `c` itself when
// the font has it, else the nearest plain one.
char32_t ConsoleCharacter(char32_t c);

// The cells of a terminal of `columns` x `lines` showing the adapter's
// picture, row by row.  `blink_on` is the phase of the blink signal:
// blinking characters show while it is true.
std::vector<TerminalCell> PaintCells(const VideoState& video, bool blink_on, int columns, int lines);

// What the terminal shows, and the escape sequences that change it.
class TerminalPainter {
 public:
  explicit TerminalPainter(TerminalKind kind = TerminalKind{}) : kind_(kind) {}
  // The sequences that bring the terminal from what it shows to `wanted`
  // (cells of a `columns` x `lines` terminal), sending only the cells that
  // differ, then place the cursor as the adapter shows it.
  std::string Update(const std::vector<TerminalCell>& wanted, int columns, int lines,
                     const VideoState& video);
  // The terminal's screen is unknown (cleared, resized): the next Update
  // sends everything.
  void Forget() { drawn_.clear(); }

 private:
  TerminalKind kind_;
  std::vector<TerminalCell> drawn_;
  bool pen_valid_ = false;
  Rgb pen_fg_, pen_bg_;
  int cursor_shape_ = 0;
};

// The text screen's rows above the cursor, down to the last that shows
// anything, in their colours: the closing screen a program ends on stays
// readable above the shell's prompt.  A graphics screen leaves nothing.
std::string ScreenLeftBehind(const VideoState& video, TerminalKind kind = TerminalKind{});
