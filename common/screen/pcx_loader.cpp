// The PCX picture loader.  It reads one plane of 8 bits per pixel, run-length
// encoded, draws the lines from the screen's left edge at the picture's own
// rows and loads the 256-colour palette that a version-5 picture carries.
//
// Whatever the header says, the loader touches nothing but the picture's
// bytes, video memory and its own buffers: the line buffer holds the
// longest line a header can give, rows below the screen are decoded but not
// drawn, a line wider than the screen shows its first 320 bytes, a window
// whose right edge lies left of its left edge draws nothing, and bytes
// missing from a short picture (header or data) read as zeros.
#include "pcx_loader.h"

#include <cstring>
#include <string_view>

#include "machine.h"

// Defined ahead of the loader, which makes all its copies through it, so
// that the compiler may build it into them.  Up to 16 bytes (a short
// picture's header or last block) the copy is two words that may overlap
// in the middle; longer ones are one block of 16-bit words and the odd byte.
void CopyBytes(const void* source, void* destination, uint16_t count) {
  const auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(destination);
  if (count <= 16) {
    if (count >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + count - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + count - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + count - 4, &tail, 4);
    } else {
      for (uint16_t i = 0; i < count; ++i) to[i] = from[i];
    }
    return;
  }
  std::memcpy(to, from, count & ~1u);
  if (count & 1) to[count - 1] = from[count - 1];
}

const uint8_t* PcxData = nullptr;
uint16_t PcxSize = 0;

namespace {

constexpr uint16_t kBlockSize = 4096;
constexpr int kScreenWidth = kGraphicsWidth;
constexpr int kScreenHeight = kGraphicsHeight;
// A run of up to 63 bytes that begins at a line's last byte writes 62
// bytes past the line's end; its fill, made in pieces of 16 bytes, writes
// at most 64 bytes from the run's start, 63 past the line's end.
constexpr uint32_t kRunOvershoot = 63;
constexpr uint32_t kLongestLine = 65535;
constexpr uint16_t kPaletteBlockSize = 769;
constexpr uint8_t kPaletteMarker = 12;

uint8_t PcxHeader[128];
uint8_t BlockBuffer[kBlockSize];
uint16_t BlockIndex = kBlockSize;
uint32_t ReadPosition = 0;
uint8_t CurrentByte = 0;
uint8_t LineBuffer[kLongestLine + kRunOvershoot];
uint16_t Carry = 0;
uint8_t PaletteBuffer[kPaletteBytes];
int LineLimit = 199;
int Mode = 0;

uint8_t HeaderByte(int offset) { return PcxHeader[offset]; }

uint16_t HeaderWord(int offset) {
  return static_cast<uint16_t>(PcxHeader[offset] | PcxHeader[offset + 1] << 8);
}

uint8_t Manufacturer() { return HeaderByte(0); }
uint8_t Version() { return HeaderByte(1); }
uint8_t Encoding() { return HeaderByte(2); }
uint8_t BitsPerPixel() { return HeaderByte(3); }
uint16_t Xmin() { return HeaderWord(4); }
uint16_t Ymin() { return HeaderWord(6); }
uint16_t Xmax() { return HeaderWord(8); }
uint16_t Ymax() { return HeaderWord(10); }
uint8_t Planes() { return HeaderByte(65); }
uint16_t BytesPerLine() { return HeaderWord(66); }

void WriteLine(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  PutChar(13);
  PutChar(10);
}

[[noreturn]] void PcxError(std::string_view message) {
  if (message.size() > kTextColumns) message = message.substr(0, kTextColumns);
  SetVideoMode(kTextMode);
  SetTextAttribute(StartupAttribute());
  MoveCursor(1, 1);
  WriteLine("ERROR");
  WriteLine(message);
  EndProgram(0);
}

// Copies the header; a picture shorter than a header leaves the rest zero.
void CopyHeader() {
  std::memset(PcxHeader, 0, sizeof PcxHeader);
  uint16_t count = PcxSize < sizeof PcxHeader ? PcxSize : sizeof PcxHeader;
  if (count > 0) CopyBytes(PcxData, PcxHeader, count);
}

void ReadPcxPalette() {
  if (PcxSize < kPaletteBlockSize) RuntimeError(215);
  const uint8_t* block = PcxData + (PcxSize - kPaletteBlockSize);
  if (block[0] != kPaletteMarker) EndProgram(0);
  CopyBytes(block + 1, PaletteBuffer, sizeof PaletteBuffer);
}

void SetPcxPalette() {
  for (uint8_t& value : PaletteBuffer) value >>= 2;
  WritePaletteBlock(PaletteBuffer, 0, kPaletteEntries);
}

// Fills the block buffer with the next 4096 bytes of the picture from the
// read position; past the picture's end it holds zeros.
void ReadPcxBlock() {
  std::memset(BlockBuffer, 0, sizeof BlockBuffer);
  if (ReadPosition < PcxSize) {
    uint32_t left = PcxSize - ReadPosition;
    uint16_t count = left < kBlockSize ? static_cast<uint16_t>(left) : kBlockSize;
    CopyBytes(PcxData + ReadPosition, BlockBuffer, count);
  }
  ReadPosition += kBlockSize;
  BlockIndex = 0;
}

// Writes a run 16 bytes at a time, in two pieces and then, for the runs
// longer than 32 bytes, the rest.  The last piece may pass the run's end
// by up to 31 bytes, into bytes that the rest of the line writes again or
// that lie in the line buffer's slack past the line; in return the fill
// seldom branches on the run's length, which varies from run to run.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void FillRun(uint8_t* to, uint8_t value, uint8_t count) {
  const Bytes16 pattern = Bytes16{} + value;
  std::memcpy(to, &pattern, 16);
  std::memcpy(to + 16, &pattern, 16);
  if (count > 32) [[unlikely]] {
    std::memcpy(to + 32, &pattern, 16);
    std::memcpy(to + 48, &pattern, 16);
  }
}

// One line into the line buffer.  The block reader's state is held in
// locals meanwhile (a global would be read again after every byte stored
// into the line buffer, since byte stores may alias anything).  Away from
// the block's end, where a run's two bytes are both at hand, a run is one
// fill and a stretch of plain pixels one copy; at the block's end the
// bytes are taken one at a time as the next block comes in.
void DecodePcxLine() {
  const uint32_t total = uint32_t{Planes()} * BytesPerLine();
  if (Carry != 0) FillRun(LineBuffer, CurrentByte, static_cast<uint8_t>(Carry));
  uint32_t index = BlockIndex;
  uint8_t current = CurrentByte;
  uint32_t position = Carry;
  uint8_t* const line = LineBuffer;
  while (position < total) {
    if (index + 1 < kBlockSize) [[likely]] {
      const uint8_t b = BlockBuffer[index];
      if (b >= 0xC0) {
        current = BlockBuffer[index + 1];
        index += 2;
        const uint8_t count = b & 0x3F;
        FillRun(line + position, current, count);
        position += count;
      } else {
        line[position++] = b;
        current = b;
        index += 1;
      }
      continue;
    }
    if (index == kBlockSize) {
      ReadPcxBlock();
      index = 0;
      continue;
    }
    // The block's last byte: a plain pixel, or a run whose value comes
    // from the next block.
    const uint8_t b = BlockBuffer[index++];
    if (b >= 0xC0) {
      ReadPcxBlock();
      current = BlockBuffer[0];
      index = 1;
      FillRun(line + position, current, b & 0x3F);
      position += b & 0x3F;
    } else {
      line[position++] = b;
      current = b;
    }
  }
  BlockIndex = static_cast<uint16_t>(index);
  CurrentByte = current;
  Carry = static_cast<uint16_t>(position - total);
}

void PutPcxLine(int y) {
  if (Mode != kGraphicsMode || y >= kScreenHeight) return;
  int width = int{Xmax()} - int{Xmin()} + 1;
  if (width > kScreenWidth) width = kScreenWidth;
  if (width <= 0) return;
  CopyBytes(LineBuffer, GraphicsMemory() + y * kScreenWidth, static_cast<uint16_t>(width));
}

}  // namespace

void ShowPcx() {
  CopyHeader();
  if (Manufacturer() != 10 || Encoding() != 1) PcxError("This Is Not A Valid PCX Image File.");
  if (Planes() != 1) PcxError("The GFX file is messed up... Please contact (DaX)");
  LineLimit = 199;
  if (BitsPerPixel() != 8) PcxError("The GFX file is messed up... Please contact (DaX)");
  Mode = kGraphicsMode;
  if (Version() == 5) ReadPcxPalette();
  Carry = 0;
  BlockIndex = kBlockSize;
  ReadPosition = sizeof PcxHeader;
  if (Version() == 5) SetPcxPalette();
  int first_row = Ymin();
  int last_row = first_row + LineLimit;
  if (Ymax() < last_row) last_row = Ymax();
  for (int y = first_row; y <= last_row; ++y) {
    DecodePcxLine();
    PutPcxLine(y);
  }
}
