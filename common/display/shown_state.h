// What a display last put on the screen, so that a present with nothing new
// costs only a comparison.
#pragma once

#include <cstdint>
#include <vector>

#include "host.h"

struct ShownState {
  bool valid = false;
  int mode = 0, rows = 0, char_height = 0;
  std::vector<uint8_t> memory;  // the text rows, or the mode 13h pixels
  uint8_t font[256 * 32];
  uint8_t dac[kPaletteBytes];
  uint8_t palette[16];
  int cursor_column = 0, cursor_row = 0;
  uint8_t cursor_start = 0, cursor_end = 0;
  bool blink_on = false;
};

// True when the video state and blink phase show exactly what `shown` holds
// (in mode 13h the text, font, cursor and blink phase do not count).
bool SameAsShown(const ShownState& shown, const VideoState& video, bool blink_on);
void Remember(ShownState& shown, const VideoState& video, bool blink_on);

// When the video state differs from `shown` only in text cells, the
// cursor and the blink phase (same text mode, rows, font and colours):
// true, with the cells whose picture changed in `cells` (row * 80 +
// column), the cursor's old and new cells among them.  False when more
// than that changed.
bool ChangedCells(const ShownState& shown, const VideoState& video, bool blink_on, std::vector<int>& cells);
