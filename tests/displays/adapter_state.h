// Adapter states with memory of their own, for the tests and benchmarks of
// what reads a VideoState (the VGA renderer, the terminal's painter): a
// quiet one that tests change cell by cell, and a busy one in which every
// byte differs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host.h"

// The attribute palette every text mode set loads.
constexpr uint8_t kTestTextPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Every DAC entry a distinct colour, the text (room for 50 rows) blank in
// attribute 0x07, a font whose glyphs are empty, the cursor hidden.
struct AdapterState {
  std::vector<uint8_t> text = std::vector<uint8_t>(2 * kTextScreenBytes);
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kGraphicsBytes);
  std::vector<uint8_t> font = std::vector<uint8_t>(256 * 32);
  std::array<uint8_t, kPaletteBytes> dac{};
  std::array<uint8_t, 16> palette{};
  VideoState video;

  AdapterState() {
    for (size_t i = 0; i < text.size(); i += 2) text[i] = ' ', text[i + 1] = 0x07;
    for (int e = 0; e < 256; ++e) {
      dac[e * 3] = static_cast<uint8_t>(e & 63);
      dac[e * 3 + 1] = static_cast<uint8_t>((e >> 2) & 63);
      dac[e * 3 + 2] = static_cast<uint8_t>(63 - (e & 63));
    }
    std::copy(std::begin(kTestTextPalette), std::end(kTestTextPalette), palette.begin());
    video.text = text.data();
    video.pixels = pixels.data();
    video.font = font.data();
    video.dac = dac.data();
    video.attribute_palette = palette.data();
    video.cursor_start = 0x20;  // hidden unless a test shows it
  }
  AdapterState(const AdapterState&) = delete;
  AdapterState& operator=(const AdapterState&) = delete;

  void Put(int column, int row, uint8_t code, uint8_t attribute) {
    text[(row * kTextColumns + column) * kTextCellBytes] = code;
    text[(row * kTextColumns + column) * kTextCellBytes + 1] = attribute;
  }
  void Glyph(uint8_t code, int line, uint8_t bits) { font[code * 32 + line] = bits; }

  // A busy state in `mode`: every cell a different character and attribute
  // (blinking ones included), every pixel and glyph row different, the DAC
  // a ramp, and the cursor shown in the middle of the screen.
  void MakeBusy(int mode) {
    for (size_t i = 0; i < kTextScreenBytes; ++i) text[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 91 + 7);
    for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
    video.mode = mode;
    video.cursor_start = 6;
    video.cursor_end = 7;
    video.cursor_row = 12;
    video.cursor_column = 40;
  }
};
