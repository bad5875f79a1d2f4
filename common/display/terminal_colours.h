// What a terminal can show of the adapter's colours and characters: its
// kind, decided at start, and the nearest colour or character it has.
#pragma once

#include "display_settings.h"
#include "vga_colours.h"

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

// The colour index of the 256-colour palette nearest to `c`, from its
// 6x6x6 cube and its grey ramp.
int Nearest256(Rgb c);
// The ANSI colour (0-15, ANSI's order: 1 is red) nearest to `c`, or of
// the first `count` only.
int NearestAnsi(Rgb c, int count = 16);
// The character the Linux console's font shows for `c`: `c` itself when
// the font has it, else the nearest plain one.
char32_t ConsoleCharacter(char32_t c);
