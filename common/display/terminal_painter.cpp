// The terminal's cell painter.
#include "terminal_painter.h"

#include <algorithm>

#include "cp437.h"
#include "vga_render.h"

namespace {

Rgb DacRgb(const uint8_t* dac, int entry) {
  const uint8_t* c = dac + entry * 3;
  return Rgb{Dac6To8(c[0] & 0x3F), Dac6To8(c[1] & 0x3F), Dac6To8(c[2] & 0x3F)};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendColour(std::string& out, int layer, Rgb c) {
  out += layer == 38 ? "\x1b[38;2;" : "\x1b[48;2;";
  AppendNumber(out, c.r);
  out.push_back(';');
  AppendNumber(out, c.g);
  out.push_back(';');
  AppendNumber(out, c.b);
  out.push_back('m');
}

void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out.push_back(';');
  AppendNumber(out, column + 1);
  out.push_back('H');
}

void PaintText(const VideoState& video, bool blink_on, int columns, int lines, std::vector<TerminalCell>& wanted) {
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = DacRgb(video.dac, video.attribute_palette[i] & 0x3F);
  const int shown_rows = std::min(video.rows, lines);
  const int shown_columns = std::min(kTextColumns, columns);
  for (int row = 0; row < shown_rows; ++row) {
    for (int column = 0; column < shown_columns; ++column) {
      const uint8_t code = video.text[row * kTextRowBytes + column * kTextCellBytes];
      const uint8_t attribute = video.text[row * kTextRowBytes + column * kTextCellBytes + 1];
      TerminalCell& cell = wanted[static_cast<size_t>(row) * columns + column];
      cell.fg = colours[attribute & 0x0F];
      cell.bg = colours[(attribute >> 4) & 0x07];
      const bool hidden = (attribute & 0x80) && !blink_on;
      cell.character = hidden || code == 0 || code == 255 ? U' ' : kCp437ToUnicode[code];
    }
  }
}

// The 320 x 200 picture in half blocks: each character cell shows two
// picture dots, top in the foreground and bottom in the background, each
// the average of the pixels it covers.  The picture keeps its 4:3 shape.
void PaintPicture(const VideoState& video, int columns, int lines, std::vector<TerminalCell>& wanted) {
  Rgb colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = DacRgb(video.dac, i);
  int dots_high = std::min(lines * 2, columns * 3 / 4);
  dots_high = std::max(2, dots_high & ~1);
  const int dots_wide = std::max(1, std::min(columns, dots_high * 4 / 3));
  const int left = (columns - dots_wide) / 2;
  const int top = (lines - dots_high / 2) / 2;
  auto average = [&](int dx, int dy) {
    const int x0 = dx * kGraphicsWidth / dots_wide, x1 = std::max(x0 + 1, (dx + 1) * kGraphicsWidth / dots_wide);
    const int y0 = dy * kGraphicsHeight / dots_high, y1 = std::max(y0 + 1, (dy + 1) * kGraphicsHeight / dots_high);
    unsigned r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1 && y < kGraphicsHeight; ++y) {
      for (int x = x0; x < x1 && x < kGraphicsWidth; ++x) {
        const Rgb& c = colours[video.pixels[y * kGraphicsWidth + x]];
        r += c.r;
        g += c.g;
        b += c.b;
        ++n;
      }
    }
    n = std::max(n, 1u);
    return Rgb{static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n)};
  };
  for (int line = 0; line < dots_high / 2 && top + line < lines; ++line) {
    for (int dx = 0; dx < dots_wide; ++dx) {
      TerminalCell& cell = wanted[static_cast<size_t>(top + line) * columns + left + dx];
      cell.character = U'\u2580';
      cell.fg = average(dx, line * 2);
      cell.bg = average(dx, line * 2 + 1);
    }
  }
}

}  // namespace

std::vector<TerminalCell> PaintCells(const VideoState& video, bool blink_on, int columns, int lines) {
  std::vector<TerminalCell> wanted(static_cast<size_t>(columns) * lines);
  if (video.mode == kGraphicsMode) {
    PaintPicture(video, columns, lines, wanted);
  } else {
    PaintText(video, blink_on, columns, lines, wanted);
  }
  return wanted;
}

std::string TerminalPainter::Update(const std::vector<TerminalCell>& wanted, int columns, int lines,
                                    const VideoState& video) {
  std::string out;
  const bool full = drawn_.size() != wanted.size();
  if (full) {
    drawn_.assign(wanted.size(), TerminalCell{});
    out += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
    pen_valid_ = false;
  }
  out += "\x1b[?25l";
  int next_column = -1, next_row = -1;
  for (int row = 0; row < lines; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t i = static_cast<size_t>(row) * columns + column;
      if (!full && wanted[i] == drawn_[i]) continue;
      // The last cell of the screen is left alone: writing it would
      // scroll some terminals.
      if (row == lines - 1 && column == columns - 1) continue;
      const TerminalCell& cell = wanted[i];
      if (column != next_column || row != next_row) AppendMove(out, column, row);
      if (!pen_valid_ || !(pen_fg_ == cell.fg)) AppendColour(out, 38, cell.fg);
      if (!pen_valid_ || !(pen_bg_ == cell.bg)) AppendColour(out, 48, cell.bg);
      pen_fg_ = cell.fg;
      pen_bg_ = cell.bg;
      pen_valid_ = true;
      AppendUtf8(out, cell.character);
      drawn_[i] = cell;
      next_column = column + 1;
      next_row = row;
    }
  }
  // The terminal's own cursor stands in for the VGA's: shown in the text
  // modes when the cursor is on and on the screen, as an underline or a
  // block after its shape.
  const bool cursor = video.mode != kGraphicsMode && !video.cursor_hidden() && video.cursor_row < std::min(video.rows, lines) &&
                      video.cursor_column < std::min(kTextColumns, columns);
  if (cursor) {
    const int start = video.cursor_start & 0x1F;
    const int shape = start < 4 ? 1 : 3;   // blinking block or blinking underline
    if (shape != cursor_shape_) {
      out += "\x1b[";
      AppendNumber(out, shape);
      out += " q";
      cursor_shape_ = shape;
    }
    AppendMove(out, video.cursor_column, video.cursor_row);
    out += "\x1b[?25h";
  }
  return out;
}

std::string ScreenLeftBehind(const VideoState& video) {
  std::string out;
  if (video.mode == kGraphicsMode) return out;
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = DacRgb(video.dac, video.attribute_palette[i] & 0x3F);
  auto blank = [&](int row, int column) {
    const uint8_t code = video.text[row * kTextRowBytes + column * kTextCellBytes];
    const uint8_t attribute = video.text[row * kTextRowBytes + column * kTextCellBytes + 1];
    return (code == ' ' || code == 0 || code == 255) && colours[(attribute >> 4) & 7] == Rgb{};
  };
  int last_row = -1;
  for (int row = 0; row < std::min(video.cursor_row, video.rows); ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      if (!blank(row, column)) last_row = row;
    }
  }
  for (int row = 0; row <= last_row; ++row) {
    int end = kTextColumns;
    while (end > 0 && blank(row, end - 1)) --end;
    for (int column = 0; column < end; ++column) {
      const uint8_t code = video.text[row * kTextRowBytes + column * kTextCellBytes];
      const uint8_t attribute = video.text[row * kTextRowBytes + column * kTextCellBytes + 1];
      AppendColour(out, 38, colours[attribute & 0x0F]);
      AppendColour(out, 48, colours[(attribute >> 4) & 7]);
      AppendUtf8(out, code == 0 || code == 255 ? U' ' : kCp437ToUnicode[code]);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}
