// Comparing the video state with what a display last showed.
#include "shown_state.h"

#include <cstring>

#include "vga_colours.h"

namespace {

// The length that goes with the pointer from Memory. The two must choose by the same mode test, or
// a compare or copy would run past the end of the buffer.
size_t MemoryBytes(const VideoState& v) {
  return v.mode == kGraphicsMode ? kGraphicsBytes : static_cast<size_t>(v.rows) * kTextRowBytes;
}
const uint8_t* Memory(const VideoState& v) { return v.mode == kGraphicsMode ? v.pixels : v.text; }

}  // namespace

bool SameAsShown(const ShownState& s, const VideoState& v, bool blink_on) {
  // Valid is tested first because the arrays of a fresh ShownState are not initialised. The
  // colours count in both modes, so this stands before the picture mode's early return.
  if (!s.valid || s.mode != v.mode || std::memcmp(s.dac, v.dac, kPaletteBytes) != 0) return false;
  // The sizes must match before the bytes are compared, since the length used is the remembered
  // one: 50 rows remembered against 25 now would read beyond the live text.
  if (s.memory.size() != MemoryBytes(v) || std::memcmp(s.memory.data(), Memory(v), s.memory.size()) != 0)
    return false;
  if (v.mode == kGraphicsMode) return true;
  return s.rows == v.rows && s.char_height == v.char_height && s.blink_on == blink_on &&
         s.cursor_column == v.cursor_column && s.cursor_row == v.cursor_row &&
         s.cursor_start == v.cursor_start && s.cursor_end == v.cursor_end &&
         std::memcmp(s.palette, v.attribute_palette, 16) == 0 &&
         std::memcmp(s.font, v.font, sizeof s.font) == 0;
}

// Stores every field the two comparisons look at. One compared but not stored here would be
// checked against an old value.
void Remember(ShownState& s, const VideoState& v, bool blink_on) {
  s.valid = true;
  s.mode = v.mode;
  s.rows = v.rows;
  s.char_height = v.char_height;
  s.memory.assign(Memory(v), Memory(v) + MemoryBytes(v));
  std::memcpy(s.font, v.font, sizeof s.font);
  std::memcpy(s.dac, v.dac, kPaletteBytes);
  std::memcpy(s.palette, v.attribute_palette, 16);
  s.cursor_column = v.cursor_column;
  s.cursor_row = v.cursor_row;
  s.cursor_start = v.cursor_start;
  s.cursor_end = v.cursor_end;
  s.blink_on = blink_on;
}

bool ChangedCells(const ShownState& s, const VideoState& v, bool blink_on, std::vector<int>& cells) {
  cells.clear();
  // Equal row counts and sizes let the loop below index both buffers with one count. A false
  // return leaves the list empty.
  if (!s.valid || v.mode == kGraphicsMode || s.mode != v.mode || s.rows != v.rows ||
      s.char_height != v.char_height || s.memory.size() != MemoryBytes(v) ||
      std::memcmp(s.dac, v.dac, kPaletteBytes) != 0 || std::memcmp(s.palette, v.attribute_palette, 16) != 0 ||
      std::memcmp(s.font, v.font, sizeof s.font) != 0) {
    return false;
  }
  const bool phase_changed = s.blink_on != blink_on;
  const int count = v.rows * kTextColumns;
  for (int i = 0; i < count; ++i) {
    const uint8_t* was = s.memory.data() + i * kTextCellBytes;
    const uint8_t* now = v.text + i * kTextCellBytes;
    // Testing only the new attribute for blinking is enough, as a changed attribute has already
    // listed the cell.
    if (was[0] != now[0] || was[1] != now[1] || (phase_changed && Blinks(now[1]))) cells.push_back(i);
  }
  // The cursor's cells, where it was and where it is, when anything about
  // it changed; a cell listed twice is only drawn twice.
  const bool cursor_changed = s.cursor_column != v.cursor_column || s.cursor_row != v.cursor_row ||
                              s.cursor_start != v.cursor_start || s.cursor_end != v.cursor_end ||
                              phase_changed;
  if (cursor_changed) {
    for (const auto& [column, row] :
         {std::pair{s.cursor_column, s.cursor_row}, {v.cursor_column, v.cursor_row}}) {
      // A cursor off the screen is left out: column 80 of row 2 would otherwise name the first
      // cell of row 3. A move from column 5 to 6 on row 2 adds 165 and 166.
      if (column >= 0 && column < kTextColumns && row >= 0 && row < v.rows)
        cells.push_back(row * kTextColumns + column);
    }
  }
  return true;
}
