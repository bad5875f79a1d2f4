// The VGA renderer: the picture the adapter sends to the monitor, as RGB.
//
// Text modes are 720 x 400: 80 cells of 9 dots across, 25 rows of 16 scan
// lines or 50 rows of 8.  The ninth dot of a cell repeats the eighth for the
// line-drawing characters 0xC0-0xDF, so their strokes join, and is
// background for every other character.  Colours go from the attribute
// through the attribute controller's palette to the DAC.
#include "vga_render.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int kTextWidth = kTextFrameWidth;
constexpr int kTextHeight = kTextFrameHeight;
constexpr int kColumns = kTextColumns;

// A colour as the first three bytes of a word in memory order, so one
// four-byte store writes a dot (the fourth byte is overwritten by the next).
uint32_t Packed(Rgb c) {
  uint32_t word = 0;
  const uint8_t bytes[4] = {c.r, c.g, c.b, 0};
  std::memcpy(&word, bytes, 4);
  return word;
}

// The last dot of a line or frame, which has no room for a fourth byte;
// only a big-endian host needs it.
[[maybe_unused]] void Store3(uint8_t* out, uint32_t word) { std::memcpy(out, &word, 3); }

// Sixteen bytes, the unit the text renderer works in (two of them make a
// cell's line of 27 bytes and 5 to spare).
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// A cell's line as bytes: for each glyph row byte and ninth-dot flag (bit 8
// of the index), 0xFF in the three bytes of each foreground dot, left to
// right, and 0 elsewhere.  A line is then bg ^ ((fg ^ bg) & mask), without
// a branch, 16 bytes at a time.
struct DotMasks {
  struct Line {
    Bytes16 low, high;  // bytes 0-15 and 16-31; bytes 27-31 are 0
  };
  Line of[512];
  DotMasks() {
    for (int index = 0; index < 512; ++index) {
      uint8_t bytes[32] = {};
      const int byte = index & 0xFF;
      for (int dot = 0; dot < 9; ++dot) {
        const bool ink = dot < 8 ? (byte >> (7 - dot)) & 1 : (index & 0x100) && (byte & 1);
        if (ink) std::memset(bytes + dot * 3, 0xFF, 3);
      }
      std::memcpy(&of[index].low, bytes, 16);
      std::memcpy(&of[index].high, bytes + 16, 16);
    }
  }
};

const DotMasks kDots;

// A colour repeated over a cell's line: dot after dot of its three bytes.
struct ColourLine {
  Bytes16 low, high;
};

ColourLine Repeated(Rgb c) {
  uint8_t bytes[32];
  for (int i = 0; i < 32; i += 3) {
    bytes[i] = c.r;
    if (i + 1 < 32) bytes[i + 1] = c.g;
    if (i + 2 < 32) bytes[i + 2] = c.b;
  }
  ColourLine line;
  std::memcpy(&line.low, bytes, 16);
  std::memcpy(&line.high, bytes + 16, 16);
  return line;
}

void SizeFrame(Frame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.rgb.resize(static_cast<size_t>(width) * height * 3);
}

// The scan lines of a cell the cursor covers, or false when it shows none.
// A shape given in the 8-line range (end line below 8) on a taller cell is
// stretched to the cell, as the VGA BIOS does for programs written for
// 8-line cells: a two-line shape stays two lines thick.
bool CursorLines(const VideoState& video, int cell_height, int& first, int& last) {
  if (video.cursor_hidden()) return false;
  int start = video.cursor_start & 0x1F;
  int end = video.cursor_end & 0x1F;
  if (cell_height > 8 && end < 8 && start < 8) {
    const int stretched_end = (end + 1) * cell_height / 8 - 1;
    start = end == start + 1 ? stretched_end - 1 : (start + 1) * cell_height / 8 - 1;
    end = stretched_end;
  }
  if (start > end || start >= cell_height) return false;
  first = start;
  last = end < cell_height ? end : cell_height - 1;
  return true;
}

// What the text renderer needs of the adapter for a frame.
struct TextLayout {
  ColourLine colours[16];
  int cell_height = 16;
  int rows = 25;
  bool cursor_shown = false;
  int cursor_first = 0, cursor_last = -1;
};

TextLayout LayOutText(const VideoState& video, bool blink_on) {
  TextLayout t;
  Rgb colours[16];
  AttributeColours(video, colours);
  for (int i = 0; i < 16; ++i) t.colours[i] = Repeated(colours[i]);
  t.cell_height = video.char_height == 8 ? 8 : 16;
  t.rows = video.rows;
  if (t.rows * t.cell_height > kTextHeight) t.rows = kTextHeight / t.cell_height;
  t.cursor_shown = blink_on && video.cursor_row < t.rows && video.cursor_column < kColumns &&
                   CursorLines(video, t.cell_height, t.cursor_first, t.cursor_last);
  return t;
}

// One cell, all its lines, into the frame.  In a whole frame each line is
// stored as 32 bytes, 5 of them into the next cell's first dots, which
// that cell writes afterwards; the last column's lines, which would reach
// into the next line's first cell, and the lines of a cell drawn alone
// are stored as exactly their 27 bytes.
template <bool Alone>
void RenderCell(const VideoState& video, bool blink_on, const TextLayout& t, int row, int column,
                uint8_t* rgb) {
  const uint8_t* cell = video.text + (row * kColumns + column) * 2;
  const uint8_t code = cell[0];
  const uint8_t attribute = cell[1];
  const ColourLine& bg = t.colours[(attribute >> 4) & 0x07];
  const ColourLine& fg = t.colours[attribute & 0x0F];
  const Bytes16 diff_low = fg.low ^ bg.low, diff_high = fg.high ^ bg.high;
  const uint8_t* glyph = video.font + code * 32;
  const bool hidden = BlinkHides(attribute, blink_on);
  const int ninth = code >= 0xC0 && code <= 0xDF ? 256 : 0;
  const bool cursor_here = t.cursor_shown && row == video.cursor_row && column == video.cursor_column;
  constexpr size_t kLineBytes = kTextWidth * 3;
  uint8_t* out = rgb + static_cast<size_t>(row) * t.cell_height * kLineBytes + column * 27;
  for (int line = 0; line < t.cell_height; ++line, out += kLineBytes) {
    int index = ninth | (hidden ? 0 : glyph[line]);
    if (cursor_here && line >= t.cursor_first && line <= t.cursor_last) index = 256 | 0xFF;
    const DotMasks::Line& mask = kDots.of[index];
    const Bytes16 low = bg.low ^ (diff_low & mask.low);
    const Bytes16 high = bg.high ^ (diff_high & mask.high);
    std::memcpy(out, &low, 16);
    if (!Alone && column + 1 < kColumns) {
      std::memcpy(out + 16, &high, 16);
    } else {
      uint8_t tail[16];
      std::memcpy(tail, &high, 16);
      std::memcpy(out + 16, tail, 11);
    }
  }
}

void RenderText(const VideoState& video, bool blink_on, Frame& frame) {
  SizeFrame(frame, kTextWidth, kTextHeight);
  const TextLayout t = LayOutText(video, blink_on);
  uint8_t* rgb = frame.rgb.data();
  for (int row = 0; row < t.rows; ++row) {
    for (int column = 0; column < kColumns; ++column) RenderCell<false>(video, blink_on, t, row, column, rgb);
  }
  // Rows the character height leaves below the text are black.
  const size_t drawn = static_cast<size_t>(t.rows) * t.cell_height * kTextWidth * 3;
  std::memset(rgb + drawn, 0, frame.rgb.size() - drawn);
}

// Four pixels at a time: their colours joined into the 12 bytes they make,
// stored as one 8-byte and one 4-byte word (on a little-endian machine,
// where a colour's bytes are the low three of its word; elsewhere a pixel
// at a time).
void RenderGraphics(const VideoState& video, Frame& frame) {
  SizeFrame(frame, kGraphicsWidth, kGraphicsHeight);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = Packed(DacColour(video.dac, i));
  const uint8_t* pixels = video.pixels;
  uint8_t* out = frame.rgb.data();
  constexpr int kPixels = kGraphicsWidth * kGraphicsHeight;
  if constexpr (std::endian::native == std::endian::little) {
    for (int i = 0; i < kPixels; i += 4, out += 12) {
      const uint64_t c0 = colours[pixels[i]], c1 = colours[pixels[i + 1]];
      const uint64_t c2 = colours[pixels[i + 2]];
      const uint32_t c3 = colours[pixels[i + 3]];
      const uint64_t first = c0 | c1 << 24 | c2 << 48;
      const uint32_t second = static_cast<uint32_t>(c2 >> 16) | c3 << 8;
      std::memcpy(out, &first, 8);
      std::memcpy(out + 8, &second, 4);
    }
  } else {
    for (int i = 0; i < kPixels - 1; ++i, out += 3) std::memcpy(out, &colours[pixels[i]], 4);
    Store3(out, colours[pixels[kPixels - 1]]);
  }
}

}  // namespace

int TextCellHeight(const VideoState& video) { return LayOutText(video, true).cell_height; }

int TextRowsShown(const VideoState& video) { return LayOutText(video, true).rows; }

void TextPalette(const VideoState& video, uint8_t rgb[16][3]) {
  Rgb colours[16];
  AttributeColours(video, colours);
  for (int i = 0; i < 16; ++i) {
    const Rgb c = colours[i];
    rgb[i][0] = c.r;
    rgb[i][1] = c.g;
    rgb[i][2] = c.b;
  }
}

int CursorColumnOnLine(const VideoState& video, bool blink_on, int row, int line) {
  const TextLayout t = LayOutText(video, blink_on);
  const bool on =
      t.cursor_shown && row == video.cursor_row && line >= t.cursor_first && line <= t.cursor_last;
  return on ? video.cursor_column : -1;
}

void RenderTextLineIndexed(const VideoState& video, const uint8_t* cells, int line, bool blink_on,
                           int cursor_column, uint8_t* out) {
  // The dot table's lines as one byte a dot: 0xFF for a foreground dot.
  static const auto kInk = [] {
    std::array<std::array<uint8_t, kCellDots>, 512> ink{};
    for (int index = 0; index < 512; ++index) {
      uint8_t bytes[32];
      std::memcpy(bytes, &kDots.of[index].low, 16);
      std::memcpy(bytes + 16, &kDots.of[index].high, 16);
      for (int dot = 0; dot < kCellDots; ++dot) ink[index][dot] = bytes[dot * 3];
    }
    return ink;
  }();
  for (int column = 0; column < kColumns; ++column, out += kCellDots) {
    const uint8_t code = cells[column * 2];
    const uint8_t attribute = cells[column * 2 + 1];
    // The line's entry in the dot table, as RenderCell takes it.
    const bool hidden = BlinkHides(attribute, blink_on);
    int index = (code >= 0xC0 && code <= 0xDF ? 256 : 0) | (hidden ? 0 : video.font[code * 32 + line]);
    if (column == cursor_column) index = 256 | 0xFF;
    const uint8_t bg = (attribute >> 4) & 0x07;
    const uint8_t diff = static_cast<uint8_t>((attribute & 0x0F) ^ bg);
    for (int dot = 0; dot < kCellDots; ++dot) out[dot] = static_cast<uint8_t>(bg ^ (diff & kInk[index][dot]));
  }
}

void RenderTextCells(const VideoState& video, bool blink_on, const std::vector<int>& cells, Frame& frame) {
  const TextLayout t = LayOutText(video, blink_on);
  for (const int cell : cells) {
    const int row = cell / kColumns;
    if (row < t.rows) RenderCell<true>(video, blink_on, t, row, cell % kColumns, frame.rgb.data());
  }
}

void RenderFrame(const VideoState& video, bool blink_on, Frame& frame) {
  if (video.mode == kGraphicsMode) {
    RenderGraphics(video, frame);
  } else {
    RenderText(video, blink_on, frame);
  }
}
