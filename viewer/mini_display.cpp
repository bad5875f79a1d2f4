// The 320x200 miniature: every text cell becomes one pixel across and two
// down in mode 13h, so a whole art file of up to 100 rows fits the screen.
// Shading and half-block characters turn into blends of the cell's two
// colours from MiniPalette.
#include <cstring>

#include "displays.h"
#include "machine.h"

namespace ombrisk {

// Bit 1: the top pixel takes the ink; bit 0: the bottom pixel does.  A
// value of 4 or more makes the ink a blend, strong (mostly foreground) when
// bit 2 is set, weak (mostly background) when it is clear.
const uint8_t MiniPattern[224] = {
    0,  7,  2,  3,  3,  3,  3,  2,  7,  7,  2,  2,  1,  1,  1,  7,   // 32
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  11, 11, 11, 11, 11, 11,  // 48
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,   // 64
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  11, 11, 11, 2,  1,   // 80
    2,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // 96
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  11, 11, 11, 2,  7,   // 112
    3,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  3,  3,   // 128
    3,  3,  3,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // 144
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // 160
    11, 15, 7,  3,  3,  3,  3,  1,  1,  3,  3,  1,  3,  3,  3,  1,   // 176
    3,  3,  1,  3,  1,  3,  3,  3,  3,  1,  3,  1,  3,  1,  3,  3,   // 192
    3,  1,  1,  3,  3,  1,  1,  3,  3,  3,  1,  3,  1,  11, 11, 2,   // 208
    1,  3,  3,  1,  1,  1,  1,  1,  1,  1,  3,  3,  3,  3,  3,  3,   // 224
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,  // 240
};

// Entries 0 to 15 are the standard colours C(0) to C(15).  With paper b,
// entry 16 + 32b + f is the strong blend 3/4 C(f) + 1/4 C(b) and entry
// 32 + 32b + f the weak blend 1/4 C(f) + 3/4 C(b), black counting as
// (5, 5, 5) in the blocks of b = 0.  Entries 22 and 56 stand apart from
// that rule, as the adapter was first loaded.
const uint8_t MiniPalette[kPaletteBytes] = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42,  // 0
    42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,  // 4
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63,  // 8
    63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63,  // 12
    5,  5,  5,  1,  1,  32, 1,  32, 1,  1,  32, 32,  // 16
    32, 1,  1,  32, 1,  32, 32, 17, 0,  32, 32, 32,  // 20
    17, 17, 17, 17, 17, 48, 17, 48, 17, 17, 48, 48,  // 24
    48, 17, 17, 48, 17, 48, 48, 48, 17, 48, 48, 48,  // 28
    5,  5,  5,  3,  3,  14, 3,  14, 3,  3,  14, 14,  // 32
    14, 3,  3,  14, 3,  14, 14, 9,  3,  14, 14, 14,  // 36
    9,  9,  9,  9,  9,  19, 9,  19, 9,  9,  19, 19,  // 40
    19, 9,  9,  19, 9,  19, 19, 19, 9,  19, 19, 19,  // 44
    0,  0,  10, 0,  0,  42, 0,  31, 10, 0,  31, 42,  // 48
    31, 0,  10, 31, 0,  42, 31, 15, 10, 31, 31, 42,  // 52
    15, 15, 42, 15, 15, 57, 15, 47, 26, 15, 47, 57,  // 56
    47, 15, 26, 47, 15, 57, 47, 47, 26, 47, 47, 57,  // 60
    0,  0,  31, 0,  0,  42, 0,  10, 31, 0,  10, 42,  // 64
    10, 0,  31, 10, 0,  42, 10, 5,  31, 10, 10, 42,  // 68
    5,  5,  36, 5,  5,  47, 5,  15, 36, 5,  15, 47,  // 72
    15, 5,  36, 15, 5,  47, 15, 15, 36, 15, 15, 47,  // 76
    0,  10, 0,  0,  10, 31, 0,  42, 0,  0,  42, 31,  // 80
    31, 10, 0,  31, 10, 31, 31, 26, 0,  31, 42, 31,  // 84
    15, 26, 15, 15, 26, 47, 15, 57, 15, 15, 57, 47,  // 88
    47, 26, 15, 47, 26, 47, 47, 57, 15, 47, 57, 47,  // 92
    0,  31, 0,  0,  31, 10, 0,  42, 0,  0,  42, 10,  // 96
    10, 31, 0,  10, 31, 10, 10, 36, 0,  10, 42, 10,  // 100
    5,  36, 5,  5,  36, 15, 5,  47, 5,  5,  47, 15,  // 104
    15, 36, 5,  15, 36, 15, 15, 47, 5,  15, 47, 15,  // 108
    0,  10, 10, 0,  10, 42, 0,  42, 10, 0,  42, 42,  // 112
    31, 10, 10, 31, 10, 42, 31, 26, 10, 31, 42, 42,  // 116
    15, 26, 26, 15, 26, 57, 15, 57, 26, 15, 57, 57,  // 120
    47, 26, 26, 47, 26, 57, 47, 57, 26, 47, 57, 57,  // 124
    0,  31, 31, 0,  31, 42, 0,  42, 31, 0,  42, 42,  // 128
    10, 31, 31, 10, 31, 42, 10, 36, 31, 10, 42, 42,  // 132
    5,  36, 36, 5,  36, 47, 5,  47, 36, 5,  47, 47,  // 136
    15, 36, 36, 15, 36, 47, 15, 47, 36, 15, 47, 47,  // 140
    10, 0,  0,  10, 0,  31, 10, 31, 0,  10, 31, 31,  // 144
    42, 0,  0,  42, 0,  31, 42, 15, 0,  42, 31, 31,  // 148
    26, 15, 15, 26, 15, 47, 26, 47, 15, 26, 47, 47,  // 152
    57, 15, 15, 57, 15, 47, 57, 47, 15, 57, 47, 47,  // 156
    31, 0,  0,  31, 0,  10, 31, 10, 0,  31, 10, 10,  // 160
    42, 0,  0,  42, 0,  10, 42, 5,  0,  42, 10, 10,  // 164
    36, 5,  5,  36, 5,  15, 36, 15, 5,  36, 15, 15,  // 168
    47, 5,  5,  47, 5,  15, 47, 15, 5,  47, 15, 15,  // 172
    10, 0,  10, 10, 0,  42, 10, 31, 10, 10, 31, 42,  // 176
    42, 0,  10, 42, 0,  42, 42, 15, 10, 42, 31, 42,  // 180
    26, 15, 26, 26, 15, 57, 26, 47, 26, 26, 47, 57,  // 184
    57, 15, 26, 57, 15, 57, 57, 47, 26, 57, 47, 57,  // 188
    31, 0,  31, 31, 0,  42, 31, 10, 31, 31, 10, 42,  // 192
    42, 0,  31, 42, 0,  42, 42, 5,  31, 42, 10, 42,  // 196
    36, 5,  36, 36, 5,  47, 36, 15, 36, 36, 15, 47,  // 200
    47, 5,  36, 47, 5,  47, 47, 15, 36, 47, 15, 47,  // 204
    10, 5,  0,  10, 5,  31, 10, 36, 0,  10, 36, 31,  // 208
    42, 5,  0,  42, 5,  31, 42, 21, 0,  42, 36, 31,  // 212
    26, 21, 15, 26, 21, 47, 26, 52, 15, 26, 52, 47,  // 216
    57, 21, 15, 57, 21, 47, 57, 52, 15, 57, 52, 47,  // 220
    31, 15, 0,  31, 15, 10, 31, 26, 0,  31, 26, 10,  // 224
    42, 15, 0,  42, 15, 10, 42, 21, 0,  42, 26, 10,  // 228
    36, 21, 5,  36, 21, 15, 36, 31, 5,  36, 31, 15,  // 232
    47, 21, 5,  47, 21, 15, 47, 31, 5,  47, 31, 15,  // 236
    10, 10, 10, 10, 10, 42, 10, 42, 10, 10, 42, 42,  // 240
    42, 10, 10, 42, 10, 42, 42, 26, 10, 42, 42, 42,  // 244
    26, 26, 26, 26, 26, 57, 26, 57, 26, 26, 57, 57,  // 248
    57, 26, 26, 57, 26, 57, 57, 57, 26, 57, 57, 57,  // 252
};

namespace {

constexpr int width = mini_width;
constexpr int height = kGraphicsHeight;

// Pixel rows 2 to 199 of the picture area move up two rows; the two rows
// that come free are black.  The margins stay.
void scroll_pixels(const DisplayOperations& d) {
  for (int y = 0; y < height - 2; ++y) {
    std::memcpy(d.memory + y * width + mini_left, d.memory + (y + 2) * width + mini_left, 80);
  }
  for (int y = height - 2; y < height; ++y) std::memset(d.memory + y * width + mini_left, 0, 80);
}

// The whole screen, margins included, takes the background together with
// the blink bit, so a blinking attribute erases to the bright background.
void erase_pixels(const DisplayOperations& d, uint8_t attribute) {
  std::memset(d.memory, (attribute >> 4) & 15, width * height);
}

// The pending row lies below the screen: erasing there changes nothing.
void erase_pixel_line(const DisplayOperations& d, int row, int column, uint8_t attribute) {
  if (row >= mini_rows) return;
  const uint8_t paper = (attribute & 127) >> 4;
  for (int y = 2 * row; y < 2 * row + 2; ++y) {
    std::memset(d.memory + y * width + mini_left + column, paper, static_cast<size_t>(80 - column));
  }
}

}  // namespace

DisplayOperations mini_display(uint8_t* pixels) {
  DisplayOperations d;
  d.memory = pixels;
  d.rows = mini_rows;
  d.line_feed_waits = false;
  d.draw = draw_pixels;
  d.scroll_up_one_row = scroll_pixels;
  d.erase_display = erase_pixels;
  d.erase_line = erase_pixel_line;
  return d;
}

void set_mini_display_mode() {
  SetVideoMode(kGraphicsMode);
  // The palette goes in at the start of a vertical retrace.
  while (PortRead(kInputStatusPort) & kVerticalRetraceBit) {
  }
  while (!(PortRead(kInputStatusPort) & kVerticalRetraceBit)) {
  }
  PortWrite(kDacWriteIndexPort, 0);
  for (uint8_t component : MiniPalette) PortWrite(kDacDataPort, component);
}

}  // namespace ombrisk
