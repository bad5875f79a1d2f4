// The VGA's memory, modes and fonts: text and graphics video memory, the
// font block the text modes draw with, and what a mode set resets.
#include <algorithm>
#include <cstring>

#include "pc.h"
#include "standard_font_8x16.h"

namespace pc {

// Keeps the text geometry, loads fonts and carries out mode sets on the shared machine.
// ResetVideoMode clears the memory of the new mode and resets palette, cursor and scrollback
// through the other functions, while CurrentVideo gathers the same state for rendering. Rows
// follow from 400 scan lines, so height 16 gives 25 rows and height 8 gives 50; height must not be
// zero.
void SetCharHeight(int height) {
  Machine& m = *machine;
  m.char_height = height;
  m.rows = 400 / height;
}

uint8_t* TextCell(int column, int row) {
  return machine->text + row * kTextRowBytes + column * kTextCellBytes;
}

void LoadFontGlyphs(const uint8_t* glyphs, int height, int count, int first) {
  Machine& m = *machine;
  for (int i = 0; i < count && first + i < 256; ++i) {
    // Source glyphs are packed, slots are not: at height 8, glyph 65 is read from byte 520 and
    // stored at 2080. Clearing the slot first removes the lower lines of a taller old glyph.
    uint8_t* slot = m.font + (first + i) * 32;
    std::memset(slot, 0, 32);
    std::memcpy(slot, glyphs + i * height, std::min(height, 32));
  }
}

void ResetVideoMode(int mode) {
  Machine& m = *machine;
  m.mode = mode;
  BeginScrollbackHistory();
  if (mode == kGraphicsMode) {
    std::memset(m.graphics, 0, sizeof m.graphics);
    SetCharHeight(8);
    // Must follow SetCharHeight, which has just set 50 rows.
    m.rows = kTextRows;
  } else {
    for (int i = 0; i < kTextMemorySize; i += 2) m.text[i] = ' ', m.text[i + 1] = 0x07;
    LoadFontGlyphs(standard_font_8x16, 16, 256, 0);
    SetCharHeight(16);
  }
  LoadStandardPalette(mode);
  m.cursor_column = m.cursor_row = 0;
  m.cursor_start = 6;
  m.cursor_end = 7;
  m.display_page = 0;
  m.dac_read_component = m.dac_write_component = 0;
  m.bios_data[kBiosVideoMode] = static_cast<uint8_t>(mode);
  m.bios_data[kBiosTextColumns] = mode == kGraphicsMode ? 40 : kTextColumns;
}

}  // namespace pc

using namespace pc;

VideoState CurrentVideo() {
  Machine& m = *machine;
  VideoState v;
  v.mode = m.mode;
  v.rows = m.rows;
  v.char_height = m.char_height;
  v.text = m.text;
  v.pixels = m.graphics;
  v.font = m.font;
  v.dac = m.dac;
  v.attribute_palette = m.attribute_palette;
  v.cursor_column = m.cursor_column;
  v.cursor_row = m.cursor_row;
  v.cursor_start = m.cursor_start;
  v.cursor_end = m.cursor_end;
  return v;
}

uint8_t* TextMemory() { return machine->text; }
uint8_t* GraphicsMemory() { return machine->graphics; }
