// The VGA's DAC: its 256 colour registers, the standard palettes a mode
// set loads into them, and the ports through which programs read and write
// them entry by entry.
#include <algorithm>
#include <cstring>

#include "pc.h"

namespace pc {
namespace {

// Text colours reach the DAC through the attribute controller's palette
// registers; these are the values every text mode set loads.
constexpr uint8_t kTextAttributePalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

void LoadVgaGraphicsPalette(uint8_t* dac) {
  static const uint8_t kCga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  static const uint8_t kLevels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue circle from blue through magenta, red, yellow, green and cyan,
  // as indices into a level set (0 darkest component, 4 brightest).
  static const uint8_t kHue[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                      {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                      {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                      {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  std::memset(dac, 0, kPaletteBytes);
  for (int i = 0; i < 16; ++i) std::memcpy(dac + i * 3, kCga[i], 3);
  for (int i = 0; i < 16; ++i) std::fill_n(dac + (16 + i) * 3, 3, kGrey[i]);
  int entry = 32;
  for (const auto& levels : kLevels) {
    for (const auto& hue : kHue) {
      for (int c = 0; c < 3; ++c) dac[entry * 3 + c] = levels[hue[c]];
      ++entry;
    }
  }
}

// The 64 colours of the EGA, which text modes load into the first 64 DAC
// entries: bits 0-2 the primary blue, green, red (42), bits 3-5 the
// secondary ones (21).
void LoadTextPalette(uint8_t* dac) {
  std::memset(dac, 0, kPaletteBytes);
  for (int i = 0; i < 64; ++i) {
    dac[i * 3 + 0] = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
    dac[i * 3 + 1] = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
    dac[i * 3 + 2] = (i & 1) * 42 + ((i >> 3) & 1) * 21;
  }
}

}  // namespace

void LoadStandardPalette(int mode) {
  Machine& m = *machine;
  if (mode == kGraphicsMode) {
    LoadVgaGraphicsPalette(m.dac);
  } else {
    LoadTextPalette(m.dac);
  }
  std::memcpy(m.attribute_palette, kTextAttributePalette, 16);
}

uint8_t DacPortRead(uint16_t port) {
  Machine& m = *machine;
  switch (port) {
    case kDacDataPort: {
      const uint8_t value = m.dac[m.dac_read_index * 3 + m.dac_read_component];
      if (++m.dac_read_component == 3) {
        m.dac_read_component = 0;
        m.dac_read_index = (m.dac_read_index + 1) & 0xFF;
      }
      return value;
    }
    case kDacWriteIndexPort:
      return static_cast<uint8_t>(m.dac_write_index);
    default:
      return 0xFF;
  }
}

void DacPortWrite(uint16_t port, uint8_t value) {
  Machine& m = *machine;
  switch (port) {
    case kDacReadIndexPort:
      m.dac_read_index = value;
      m.dac_read_component = 0;
      break;
    case kDacWriteIndexPort:
      m.dac_write_index = value;
      m.dac_write_component = 0;
      break;
    case kDacDataPort:
      m.dac[m.dac_write_index * 3 + m.dac_write_component] = value & 0x3F;
      if (++m.dac_write_component == 3) {
        m.dac_write_component = 0;
        m.dac_write_index = (m.dac_write_index + 1) & 0xFF;
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
