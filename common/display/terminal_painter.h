// The terminal's cell painter: a pure step from the adapter's state (text
// cells or pixels, with the palette) to the character cells a terminal of
// a given size shows, and from those cells to the escape sequences that
// put them on the terminal.  Text shows with code page 437 as Unicode, in
// the colours the terminal can show (24-bit, the 256-colour palette or the
// 16 ANSI colours); the 320 x 200 mode is scaled down to half-block
// characters.  Full blocks, and half blocks whose halves agree, go as
// spaces on their colour where the terminal can show it as a background,
// so that filled areas have no gaps between rows in any font.
//
// A terminal larger than the text screen shows it centred.  One smaller
// keeps its top line for a notice ("terminal 80x24: 80x25 needed, enlarge
// it") and shows the screen's bottom rows below it, where the programs'
// prompts are.  An 80 x 50 screen in a terminal of 25 to 49 rows is drawn
// two text rows a terminal row in half blocks, each cell one colour: its
// foreground when its glyph covers at least half of the cell, else its
// background; the line above it is kept for the notice that says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"
#include "terminal_colours.h"
#include "vga_colours.h"

// One character cell of the terminal as drawn.
struct TerminalCell {
  char32_t character = U' ';
  Rgb fg, bg;
  bool operator==(const TerminalCell&) const = default;
};

// How the text screen lies on a terminal of a given size.
struct TextLayout {
  bool notice = false;       // the top line says the terminal is too small
  bool half_blocks = false;  // two text rows a terminal row
  int first_row = 0;         // the first screen row shown (in half blocks: its pair)
  int top = 0;               // the terminal line it shows on
  int left = 0;              // the terminal column the screen's first column shows in
  int lines_needed = 25;     // the terminal lines the screen needs in full
};
TextLayout LayOutText(const VideoState& video, int columns, int lines);

// The notice a terminal too small for the screen shows on its top line.
std::string SizeNotice(int columns, int lines, int lines_needed);
// The notice an 80 x 50 screen drawn in half blocks shows for a while, so
// that a person knows to enlarge the terminal to read its text.
std::string HalfBlockNotice(int rows);

// What a terminal of `columns` x `lines` shows: the cells of the part the
// adapter's picture and the notice cover, row by row; every cell outside
// that part is blank.  The part is never larger than the text screen (with
// the notice's line) or the picture at twice its dots, so a terminal that
// reports a huge size costs no more than one of the picture's size.
struct TerminalPicture {
  int columns = 0, lines = 0;                    // the terminal's size
  int left = 0, top = 0, width = 0, height = 0;  // the painted part
  std::vector<TerminalCell> cells;               // width x height

  // The cell at a terminal position: blank outside the painted part.
  TerminalCell At(int column, int line) const;
  // A cell of the painted part, by terminal position.
  TerminalCell& Cell(int column, int line) {
    return cells[static_cast<size_t>(line - top) * width + (column - left)];
  }
  bool Covers(int column, int line) const {
    return column >= left && column < left + width && line >= top && line < top + height;
  }
  bool SamePart(const TerminalPicture& other) const {
    return columns == other.columns && lines == other.lines && left == other.left && top == other.top &&
           width == other.width && height == other.height;
  }
};

// The adapter's picture on a terminal of `columns` x `lines`.  `blink_on`
// is the phase of the blink signal: blinking characters show while it is
// true.  `explain_half_blocks` puts the half blocks' notice on the top line
// when the text screen is drawn in half blocks.
TerminalPicture PaintCells(const VideoState& video, bool blink_on, int columns, int lines,
                           bool explain_half_blocks = false);
// The two painters PaintCells chooses between, each filling `wanted`, whose
// terminal size is set: the text painter's and the picture painter's.
void PaintTextCells(const VideoState& video, bool blink_on, bool explain_half_blocks,
                    TerminalPicture& wanted);
void PaintPictureCells(const VideoState& video, TerminalPicture& wanted);

// What the terminal shows, and the escape sequences that change it.
class TerminalPainter {
 public:
  explicit TerminalPainter(TerminalKind kind = TerminalKind{}) : kind_(kind) {}
  // The sequences that bring the terminal from what it shows to `wanted`,
  // sending only the cells that differ, then place the cursor as the
  // adapter shows it.  A painted part of another size or place clears the
  // terminal and sends the whole part.  The terminal's last cell is
  // written with autowrap off, so that it does not scroll.
  std::string Update(const TerminalPicture& wanted, const VideoState& video);
  // The terminal's screen is unknown (cleared, resized, given back and
  // taken again): the next Update sends everything, cursor shape included.
  void Forget() {
    drawn_valid_ = false;
    cursor_shape_ = 0;
  }

 private:
  TerminalKind kind_;
  TerminalPicture drawn_;
  bool drawn_valid_ = false;
  bool pen_valid_ = false;
  Rgb pen_fg_, pen_bg_;
  int cursor_shape_ = 0;
};

// The text screen's rows above the cursor, down to the last that shows
// anything, in their colours: the closing screen a program ends on stays
// readable above the shell's prompt.  A graphics screen leaves nothing.
std::string ScreenLeftBehind(const VideoState& video, TerminalKind kind = TerminalKind{});
