// The VGA renderer: the picture the adapter sends to the monitor, as RGB.
//
// Text modes are 720 x 400: 80 cells of 9 dots across, 25 rows of 16 scan
// lines or 50 rows of 8.  The ninth dot of a cell repeats the eighth for the
// line-drawing characters 0xC0-0xDF, so their strokes join, and is
// background for every other character.  Colours go from the attribute
// through the attribute controller's palette to the DAC.
#include "vga_render.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;
constexpr int kColumns = kTextColumns;

struct Rgb {
  uint8_t r, g, b;
};

// A colour as the first three bytes of a word in memory order, so one
// four-byte store writes a dot (the fourth byte is overwritten by the next).
uint32_t Packed(Rgb c) {
  uint32_t word = 0;
  const uint8_t bytes[4] = {c.r, c.g, c.b, 0};
  std::memcpy(&word, bytes, 4);
  return word;
}

// The last dot of a line or frame, which has no room for a fourth byte.
void Store3(uint8_t* out, uint32_t word) { std::memcpy(out, &word, 3); }

// For each glyph row byte and ninth-dot flag (bit 8 of the index), a mask
// per dot of the cell, left to right: all ones where the dot is foreground.
// A dot's colour is then bg ^ ((fg ^ bg) & mask), without a branch.
struct DotTable {
  std::array<std::array<uint32_t, 9>, 512> masks{};
  DotTable() {
    for (int index = 0; index < 512; ++index) {
      const int byte = index & 0xFF;
      for (int dot = 0; dot < 8; ++dot) masks[index][dot] = (byte >> (7 - dot)) & 1 ? 0xFFFFFFFFu : 0;
      masks[index][8] = (index & 0x100) && (byte & 1) ? 0xFFFFFFFFu : 0;
    }
  }
};

const DotTable kDots;

Rgb DacColour(const uint8_t* dac, int entry) {
  const uint8_t* c = dac + entry * 3;
  return Rgb{Dac6To8(c[0] & 0x3F), Dac6To8(c[1] & 0x3F), Dac6To8(c[2] & 0x3F)};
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

// The colours of the 16 attribute colours, through the attribute
// controller's palette and the DAC.
void AttributeColours(const VideoState& video, Rgb colours[16]) {
  for (int i = 0; i < 16; ++i) colours[i] = DacColour(video.dac, video.attribute_palette[i] & 0x3F);
}

// One scan line of a row of 80 cells, 720 dots: as packed RGB colours (3
// bytes a dot) or, `Indexed`, as the attribute colour numbers 0-15 (a byte
// a dot).  `colours` holds what each colour number is written as.  The
// cell in `cursor_column` (-1 for none) shows the cursor on this line.
template <bool Indexed>
void RenderCellLine(const VideoState& video, const uint8_t* cells, int line, bool blink_on, int cursor_column,
                    const uint32_t colours[16], uint8_t* out) {
  for (int column = 0; column < kColumns; ++column) {
    const uint8_t code = cells[column * 2];
    const uint8_t attribute = cells[column * 2 + 1];
    const uint8_t glyph_row = (attribute & 0x80) && !blink_on ? 0 : video.font[code * 32 + line];
    const uint32_t* masks = kDots.masks[(code >= 0xC0 && code <= 0xDF ? 256 : 0) | glyph_row].data();
    if (column == cursor_column) masks = kDots.masks[256 | 0xFF].data();
    const uint32_t bg = colours[(attribute >> 4) & 0x07];
    const uint32_t diff = colours[attribute & 0x0F] ^ bg;
    if constexpr (Indexed) {
      for (int dot = 0; dot < 9; ++dot) out[dot] = static_cast<uint8_t>(bg ^ (diff & masks[dot]));
      out += 9;
    } else {
      for (int dot = 0; dot < 8; ++dot) {
        const uint32_t c = bg ^ (diff & masks[dot]);
        std::memcpy(out + dot * 3, &c, 4);
      }
      Store3(out + 24, bg ^ (diff & masks[8]));
      out += 27;
    }
  }
}

// The column whose cell shows the cursor on scan line `line` of text row
// `row`, or -1.
int CursorColumnOn(const VideoState& video, bool blink_on, int rows, int cell_height, int row, int line) {
  int first = 0, last = -1;
  if (!blink_on || row != video.cursor_row || video.cursor_row >= rows || video.cursor_column >= kColumns ||
      !CursorLines(video, cell_height, first, last) || line < first || line > last) {
    return -1;
  }
  return video.cursor_column;
}

void RenderText(const VideoState& video, bool blink_on, Frame& frame) {
  SizeFrame(frame, kTextWidth, kTextHeight);
  Rgb rgb[16];
  AttributeColours(video, rgb);
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = Packed(rgb[i]);

  const int cell_height = TextCellHeight(video);
  const int rows = TextRowsShown(video);
  uint8_t* out = frame.rgb.data();
  for (int row = 0; row < rows; ++row) {
    const uint8_t* cells = video.text + row * kColumns * 2;
    for (int line = 0; line < cell_height; ++line) {
      RenderCellLine<false>(video, cells, line, blink_on, CursorColumnOn(video, blink_on, rows, cell_height, row, line),
                            colours, out);
      out += kTextWidth * 3;
    }
  }
  // Rows the character height leaves below the text are black.
  std::memset(out, 0, static_cast<size_t>(frame.rgb.data() + frame.rgb.size() - out));
}

void RenderGraphics(const VideoState& video, Frame& frame) {
  SizeFrame(frame, kGraphicsWidth, kGraphicsHeight);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = Packed(DacColour(video.dac, i));
  uint8_t* out = frame.rgb.data();
  for (int i = 0; i < 63999; ++i) {
    std::memcpy(out, &colours[video.pixels[i]], 4);
    out += 3;
  }
  Store3(out, colours[video.pixels[63999]]);
}

}  // namespace

int TextCellHeight(const VideoState& video) { return video.char_height == 8 ? 8 : 16; }

int TextRowsShown(const VideoState& video) { return std::min(video.rows, kTextHeight / TextCellHeight(video)); }

void TextPalette(const VideoState& video, uint8_t rgb[16][3]) {
  Rgb colours[16];
  AttributeColours(video, colours);
  for (int i = 0; i < 16; ++i) {
    rgb[i][0] = colours[i].r;
    rgb[i][1] = colours[i].g;
    rgb[i][2] = colours[i].b;
  }
}

void RenderTextLineIndexed(const VideoState& video, const uint8_t* cells, int line, bool blink_on, int cursor_column,
                           uint8_t* out) {
  static constexpr uint32_t kNumbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  RenderCellLine<true>(video, cells, line, blink_on, cursor_column, kNumbers, out);
}

int CursorColumnOnLine(const VideoState& video, bool blink_on, int row, int line) {
  return CursorColumnOn(video, blink_on, TextRowsShown(video), TextCellHeight(video), row, line);
}

void RenderFrame(const VideoState& video, bool blink_on, Frame& frame) {
  if (video.mode == kGraphicsMode) {
    RenderGraphics(video, frame);
  } else {
    RenderText(video, blink_on, frame);
  }
}

bool WritePng(const Frame& frame, const char* path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<size_t>(frame.width) * frame.height * 3) {
    return fail("the frame is empty");
  }
  FILE* file = std::fopen(path, "wb");
  if (!file) return fail(std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    return fail("out of memory");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("the PNG could not be written");
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png, frame.rgb.data() + static_cast<size_t>(y) * frame.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) return fail(std::strerror(errno));
  return true;
}
