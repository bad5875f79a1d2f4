// The video services by name: each one a call of the video BIOS with the
// registers its documents give.
#include "pc.h"

void SetVideoMode(int mode) {
  Registers r;
  // AH stays zero, which selects the mode-set function.
  r.ax = static_cast<uint16_t>(mode & 0xFF);
  VideoInterrupt(r);
}

void SetCursorShape(uint8_t start, uint8_t end) {
  Registers r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>(start << 8 | end);
  VideoInterrupt(r);
}

void SelectDisplayPage(int page) {
  Registers r;
  // The mask keeps a large page number from spilling into AH and changing the function.
  r.ax = static_cast<uint16_t>(0x0500 | (page & 0xFF));
  VideoInterrupt(r);
}

// Since this uses function 1110h, it also sets the character height: 14-byte glyphs leave 400 / 14
// = 28 rows. A block other than 0 loads nothing.
void LoadFont(const uint8_t* glyphs, int bytes_per_glyph, int count, int first, int block) {
  Registers r;
  r.ax = 0x1110;
  r.bx = static_cast<uint16_t>(bytes_per_glyph << 8 | block);
  r.cx = static_cast<uint16_t>(count);
  r.dx = static_cast<uint16_t>(first);
  // Casting away const is sound because the font functions only read through this pointer.
  r.es_pointer = const_cast<uint8_t*>(glyphs);
  VideoInterrupt(r);
}

void Select400ScanLines() {
  Registers r;
  r.ax = 0x1202;
  r.bx = 0x0030;
  VideoInterrupt(r);
}

void LoadRomFont8x8() {
  Registers r;
  // Unlike 1102h, this also sets the height to 8, giving 50 rows.
  r.ax = 0x1112;
  r.bx = 0;
  VideoInterrupt(r);
}

// The buffer needs three bytes for each entry read. Entries past 255 are not filled, so the end of
// the buffer keeps its old contents.
void ReadPaletteBlock(uint8_t* palette, int first, int count) {
  Registers r;
  r.ax = 0x1017;
  r.bx = static_cast<uint16_t>(first);
  r.cx = static_cast<uint16_t>(count);
  r.es_pointer = palette;
  VideoInterrupt(r);
}

void WritePaletteBlock(const uint8_t* palette, int first, int count) {
  Registers r;
  r.ax = 0x1012;
  r.bx = static_cast<uint16_t>(first);
  r.cx = static_cast<uint16_t>(count);
  r.es_pointer = const_cast<uint8_t*>(palette);
  VideoInterrupt(r);
}

namespace {

// The scroll services 06h (up) and 07h (down) by one line.
void ScrollWindow(uint16_t function, int top, int left, int bottom, int right, uint8_t fill) {
  Registers r;
  // The function goes in AH and the line count in AL, so scrolling up is 0601h.
  r.ax = static_cast<uint16_t>(function << 8 | 1);
  r.bx = static_cast<uint16_t>(fill << 8);
  r.cx = static_cast<uint16_t>(top << 8 | left);
  r.dx = static_cast<uint16_t>(bottom << 8 | right);
  VideoInterrupt(r);
}

}  // namespace

void ScrollWindowUp(int top, int left, int bottom, int right, uint8_t fill) {
  ScrollWindow(0x06, top, left, bottom, right, fill);
}

void ScrollWindowDown(int top, int left, int bottom, int right, uint8_t fill) {
  ScrollWindow(0x07, top, left, bottom, right, fill);
}
