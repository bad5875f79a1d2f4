// The display operations of the three resolutions: the two text modes,
// which draw into text cells with a hidden row below the screen, and the
// 320x200 miniature, which draws each cell as two pixels.
#pragma once

#include <cstdint>

#include "ansi_interpreter.h"

namespace ombrisk {

// Text cells of `rows` visible rows and the hidden row below them.
DisplayOperations text_display(uint8_t* cells, int rows);
// Sets 80x25 (resolution 0) or 80x50 (resolution 1) text.
void set_text_display_mode(int resolution);

// The 320x200x256 pixels of the miniature.
DisplayOperations mini_display(uint8_t* pixels);
// Sets mode 13h and loads MiniPalette at the start of a vertical retrace.
void set_mini_display_mode();

// The two pixels of each character code from 32 to 255, and the palette
// of standard colours and blends.
extern const uint8_t MiniPattern[224];
extern const uint8_t MiniPalette[768];

// The miniature's picture area: pixel columns 120 to 199.
constexpr int mini_left = 120;
constexpr int mini_rows = 100;

}  // namespace ombrisk
