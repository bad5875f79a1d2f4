// The presentation layer: the switch to 80x25 text with a stored font, the
// cursor shapes, and the palette fades that dim the whole screen to black
// and back through the video BIOS block services.
#include <cstring>

#include "machine.h"
#include "morgavel.h"

namespace morgavel {
namespace {

constexpr int kPaletteBytes = 768;

// The palette found at start-up, where every fade-up ends.
uint8_t StartPalette[kPaletteBytes];
// The palette the fades move between black and StartPalette.
uint8_t FadePalette[kPaletteBytes];
uint16_t StartPaletteSum = 0;

// The block write hands the BIOS a copy, never the caller's palette.
uint8_t DacBlockCopy[kPaletteBytes];

}  // namespace

void SetModeAndFont(const uint8_t* font) {
  Registers page;
  page.ax = 0x0500;
  VideoInterrupt(page);

  Registers mode;
  mode.ax = 0x0003;
  VideoInterrupt(mode);

  Registers load;
  load.ax = 0x1110;
  load.bx = 16 << 8;  // BH = 16 bytes per glyph, BL = font block 0
  load.cx = 256;
  load.dx = 0;
  load.es_pointer = const_cast<uint8_t*>(font);
  VideoInterrupt(load);
}

void HideCursor() { SetCursorShape(0x26, 0x07); }

void ShowCursor() { SetCursorShape(0x05, 0x06); }

void ReadDacBlock(uint8_t* palette) {
  Registers read;
  read.ax = 0x1017;
  read.bx = 0;
  read.cx = 256;
  read.es_pointer = palette;
  VideoInterrupt(read);
}

void WriteDacBlock(const uint8_t* palette) {
  std::memcpy(DacBlockCopy, palette, kPaletteBytes);
  Registers write;
  write.ax = 0x1012;
  write.bx = 0;
  write.cx = 256;
  write.es_pointer = DacBlockCopy;
  VideoInterrupt(write);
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
