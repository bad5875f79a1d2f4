// The display operations of the three resolutions: the two text modes,
// which draw into text cells with a hidden row below the screen, and the
// 320x200 miniature, which draws each cell as two pixels.
#pragma once

#include <cstdint>

#include "ansi_interpreter.h"
#include "pc_constants.h"

namespace ombrisk {

// Text cells of `rows` visible rows and the hidden row below them, 80
// cells of two bytes a row.
constexpr int text_row_bytes = kTextRowBytes;
DisplayOperations text_display(uint8_t* cells, int rows);
// The same over the text screen itself, `rows` visible rows of text
// memory and the row below them: the machine's text scroll moves them.
DisplayOperations screen_text_display(int rows);
// Sets 80x25 (resolution 0) or 80x50 (resolution 1) text.
void set_text_display_mode(int resolution);

// The 320x200x256 pixels of the miniature.
DisplayOperations mini_display(uint8_t* pixels);
// Sets mode 13h and loads MiniPalette at the start of a vertical retrace.
void set_mini_display_mode();

// The two pixels of each character code from 32 to 255, and the palette
// of standard colours and blends.
extern const uint8_t MiniPattern[224];
extern const uint8_t MiniPalette[kPaletteBytes];

// The miniature's picture area: pixel columns 120 to 199.
constexpr int mini_width = kGraphicsWidth;
constexpr int mini_left = 120;
constexpr int mini_rows = 100;

// The draw operations of the two kinds of display.  They are defined here,
// where the interpreter sees them, so that it can run a version of itself
// that draws with them directly, without a call for each character.

// A character and its attribute into one text cell.
inline void draw_cell(const DisplayOperations& d, int row, int column, uint8_t character, uint8_t attribute) {
  uint8_t* cell = d.memory + row * text_row_bytes + column * 2;
  cell[0] = character;
  cell[1] = attribute;
}

// Character 0 shows as paper, 1 to 31 as ink, like the solid shapes they are.
inline uint8_t pattern_of(uint8_t character) {
  if (character >= 32) return MiniPattern[character - 32];
  return character == 0 ? 0 : 3;
}

// A character as its two pixels of the miniature, one above the other.
inline void draw_pixels(const DisplayOperations& d, int row, int column, uint8_t character,
                        uint8_t attribute) {
  const uint8_t p = pattern_of(character);
  const uint8_t paper = (attribute & 127) >> 4;
  uint8_t ink = attribute & 15;
  if (p >= 4) ink = static_cast<uint8_t>(ink + 32 * paper + ((p & 4) ? 16 : 32));
  uint8_t* top = d.memory + 2 * row * mini_width + mini_left + column;
  top[0] = (p & 2) ? ink : paper;
  top[mini_width] = (p & 1) ? ink : paper;
}

}  // namespace ombrisk
