// The 80x25 and 80x50 text displays.  Below the V visible rows lies one
// hidden row of cells; scrolling copies it into the bottom visible row, so
// the hidden row decides what a new bottom row holds.
#include <cstring>

#include "displays.h"
#include "machine.h"

namespace ombrisk {
namespace {

void scroll_cells(const DisplayOperations& d) {
  std::memmove(d.memory, d.memory + text_row_bytes, static_cast<size_t>(d.rows) * text_row_bytes);
}

// The screen's own rows move through the machine's text scroll, which
// does the same and lets the host keep the row that leaves the top.
void scroll_screen(const DisplayOperations& d) { ScrollTextUpOneRow(d.rows); }

void blank_cells(uint8_t* cell, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    cell[2 * i] = ' ';
    cell[2 * i + 1] = attribute;
  }
}

// Every visible cell and every cell of the hidden row.
void erase_cells(const DisplayOperations& d, uint8_t attribute) {
  blank_cells(d.memory, (d.rows + 1) * 80, attribute);
}

void erase_cell_line(const DisplayOperations& d, int row, int column, uint8_t attribute) {
  blank_cells(d.memory + row * text_row_bytes + column * 2, 80 - column, attribute);
}

}  // namespace

DisplayOperations text_display(uint8_t* cells, int rows) {
  DisplayOperations d;
  d.memory = cells;
  d.rows = rows;
  d.line_feed_waits = true;
  d.draw = draw_cell;
  d.scroll_up_one_row = scroll_cells;
  d.erase_display = erase_cells;
  d.erase_line = erase_cell_line;
  return d;
}

DisplayOperations screen_text_display(int rows) {
  DisplayOperations d = text_display(TextMemory(), rows);
  d.scroll_up_one_row = scroll_screen;
  return d;
}

void set_text_display_mode(int resolution) {
  if (resolution == 1) {
    Select400ScanLines();
    SetVideoMode(kTextMode);
    LoadRomFont8x8();
  } else {
    SetVideoMode(kTextMode);
  }
}

}  // namespace ombrisk
