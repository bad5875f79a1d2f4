// The presentation layer: the switch to 80x25 text with a stored font, the
// cursor shapes, and the palette fades that dim the whole screen to black
// and back through the video BIOS block services.
#include <cstring>

#include "machine.h"
#include "morgavel.h"

namespace morgavel {
namespace {

// The palette found at start-up, where every fade-up ends.
uint8_t StartPalette[kPaletteBytes];
// The palette the fades move between black and StartPalette.
uint8_t FadePalette[kPaletteBytes];
uint16_t StartPaletteSum = 0;

// The block write hands the BIOS a copy, never the caller's palette.
uint8_t DacBlockCopy[kPaletteBytes];

}  // namespace

// Display page 0, text mode 3, then the font: 16 bytes a glyph, 256 glyphs
// from character 0 into font block 0 (interrupt 10h, AX = 0500h, 0003h,
// 1110h).
void SetModeAndFont(const uint8_t* font) {
  SelectDisplayPage(0);
  SetVideoMode(kTextMode);
  LoadFont(font, 16, 256, 0, 0);
}

// The cursor-type service with CX = 2607h (start line 6 with bit 5 set:
// hidden) and CX = 0506h (scan lines 5 and 6).
void HideCursor() { SetCursorShape(0x26, 0x07); }

void ShowCursor() { SetCursorShape(0x05, 0x06); }

// The DAC block services over all 256 registers from register 0
// (interrupt 10h, AX = 1017h read and 1012h write).
void ReadDacBlock(uint8_t* palette) { ReadPaletteBlock(palette, 0, kPaletteEntries); }

void WriteDacBlock(const uint8_t* palette) {
  std::memcpy(DacBlockCopy, palette, kPaletteBytes);
  WritePaletteBlock(DacBlockCopy, 0, kPaletteEntries);
}

void CaptureStartPalette() {
  ReadDacBlock(StartPalette);
  std::memcpy(FadePalette, StartPalette, kPaletteBytes);
  StartPaletteSum = 0;
  for (uint8_t component : StartPalette) StartPaletteSum += component;
}

// Lowers every component by one per step until the whole palette is black;
// an already black palette still takes one step.
void FadeDown(uint16_t wait_ms) {
  uint16_t sum;
  do {
    sum = 0;
    for (uint8_t& component : FadePalette) {
      if (component > 0) --component;
      sum += component;
    }
    WriteDacBlock(FadePalette);
    Pause(wait_ms);
  } while (sum != 0);
}

// Raises every component by one per step towards StartPalette.  A waiting
// key ends the fade after its current step; the key stays for the next
// read, and the adapter gets StartPalette at once.
void FadeUp(uint16_t wait_ms) {
  for (;;) {
    uint16_t sum = 0;
    for (int i = 0; i < kPaletteBytes; ++i) {
      if (FadePalette[i] < StartPalette[i]) ++FadePalette[i];
      sum += FadePalette[i];
    }
    WriteDacBlock(FadePalette);
    Pause(wait_ms);
    if (sum == StartPaletteSum || KeyWaiting()) break;
  }
  WriteDacBlock(StartPalette);
}

}  // namespace morgavel
