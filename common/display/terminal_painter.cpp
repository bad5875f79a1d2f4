// The terminal's cell painter: the cells that changed as escape sequences,
// and the screen a program leaves behind.  The cells themselves are the
// text painter's (terminal_text_painter.cpp) and the picture painter's
// (terminal_picture_painter.cpp).
#include "terminal_painter.h"

#include <algorithm>
#include <cstring>

#include "cp437.h"

namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// `layer` is 38 for the foreground, 48 for the background.
void AppendColour(std::string& out, int layer, Rgb c, TerminalKind kind) {
  if (kind.colours == TerminalColours::kDirect) {
    out += layer == 38 ? "\x1b[38;2;" : "\x1b[48;2;";
    AppendNumber(out, c.r);
    out.push_back(';');
    AppendNumber(out, c.g);
    out.push_back(';');
    AppendNumber(out, c.b);
    out.push_back('m');
  } else if (kind.colours == TerminalColours::k256) {
    out += layer == 38 ? "\x1b[38;5;" : "\x1b[48;5;";
    AppendNumber(out, Nearest256(c));
    out.push_back('m');
  } else {
    // The Linux console shows the bright backgrounds as the dark ones.
    const int index = NearestAnsi(c, layer == 48 && kind.linux_console ? 8 : 16);
    out += "\x1b[";
    // Indexes 0 to 7 use codes 30-37 and 40-47, the bright ones 90-97 and 100-107. Index 12 as a
    // foreground gives 30 + 60 + 12 - 8 = 94.
    AppendNumber(out, (layer == 38 ? 30 : 40) + (index < 8 ? index : 60 + index - 8));
    out.push_back('m');
  }
}

// True for a cell that shows one colour all over (a full block, or a half
// block whose halves agree) where the terminal shows that colour as a
// background too: the Linux console shows the bright backgrounds dark.
bool ShowsAsBackground(const TerminalCell& cell, TerminalKind kind) {
  const bool solid = cell.character == U'\u2588' || (cell.character == U'\u2580' && cell.fg == cell.bg);
  if (!solid) return false;
  if (!kind.linux_console) return true;
  return kind.colours == TerminalColours::k16 && NearestAnsi(cell.fg) < 8;
}

// The character as the terminal can show it.
char32_t Shown(char32_t c, TerminalKind kind) { return kind.linux_console ? ConsoleCharacter(c) : c; }

// Takes column and row counted from 0, while the terminal counts from 1 and wants the row first:
// column 0, row 0 is sent as 1;1.
void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out.push_back(';');
  AppendNumber(out, column + 1);
  out.push_back('H');
}

}  // namespace

TerminalCell TerminalPicture::At(int column, int line) const {
  if (!Covers(column, line)) return TerminalCell{};
  return cells[static_cast<size_t>(line - top) * width + (column - left)];
}

TerminalPicture PaintCells(const VideoState& video, bool blink_on, int columns, int lines,
                           bool explain_half_blocks) {
  TerminalPicture wanted;
  wanted.columns = columns;
  wanted.lines = lines;
  if (video.mode == kGraphicsMode) {
    PaintPictureCells(video, wanted);
  } else {
    PaintTextCells(video, blink_on, explain_half_blocks, wanted);
  }
  return wanted;
}

std::string TerminalPainter::Update(const TerminalPicture& wanted, const VideoState& video) {
  std::string out;
  const int columns = wanted.columns, lines = wanted.lines;
  const bool full = !drawn_valid_ || !drawn_.SamePart(wanted);
  if (full) {
    // The clear leaves every cell outside the painted part blank.
    drawn_ = wanted;
    drawn_.cells.assign(wanted.cells.size(), TerminalCell{});
    drawn_valid_ = true;
    out += "\x1b[0m";
    AppendColour(out, 48, Rgb{}, kind_);
    out += "\x1b[2J";
    pen_valid_ = false;
  }
  out += "\x1b[?25l";
  int next_column = -1, next_row = -1;
  for (int row = wanted.top; row < wanted.top + wanted.height; ++row) {
    for (int column = wanted.left; column < wanted.left + wanted.width; ++column) {
      const size_t i = static_cast<size_t>(row - wanted.top) * wanted.width + (column - wanted.left);
      if (!full && wanted.cells[i] == drawn_.cells[i]) continue;
      const TerminalCell& cell = wanted.cells[i];
      if (column != next_column || row != next_row) AppendMove(out, column, row);
      // The screen's last cell is written with autowrap off, so that the
      // terminal does not scroll.
      const bool last = row == lines - 1 && column == columns - 1;
      if (last) out += "\x1b[?7l";
      if (ShowsAsBackground(cell, kind_)) {
        // A space on the block's colour: no gap between rows in any font.
        if (!pen_valid_) {
          AppendColour(out, 38, cell.fg, kind_);
          pen_fg_ = cell.fg;
        }
        if (!pen_valid_ || !(pen_bg_ == cell.fg)) AppendColour(out, 48, cell.fg, kind_);
        pen_bg_ = cell.fg;
        out.push_back(' ');
      } else {
        if (!pen_valid_ || !(pen_fg_ == cell.fg)) AppendColour(out, 38, cell.fg, kind_);
        if (!pen_valid_ || !(pen_bg_ == cell.bg)) AppendColour(out, 48, cell.bg, kind_);
        pen_fg_ = cell.fg;
        pen_bg_ = cell.bg;
        AppendUtf8(out, Shown(cell.character, kind_));
      }
      pen_valid_ = true;
      if (last) out += "\x1b[?7h";
      drawn_.cells[i] = cell;
      next_column = last ? -1 : column + 1;
      next_row = row;
    }
  }
  // The terminal's own cursor stands in for the VGA's: shown in the text
  // modes when the cursor is on and its row is shown in full, as an
  // underline or a block after its shape.
  if (video.mode != kGraphicsMode && !video.cursor_hidden()) {
    const TextLayout layout = LayOutText(video, columns, lines);
    const int line = layout.top + video.cursor_row - layout.first_row;
    const bool shown = !layout.half_blocks && video.cursor_row >= layout.first_row &&
                       video.cursor_row < video.rows && line < lines &&
                       video.cursor_column < std::min(kTextColumns, columns);
    if (shown) {
      const int start = video.cursor_start & 0x1F;
      const int shape = start < 4 ? 1 : 3;  // blinking block or blinking underline
      // The Linux console takes no cursor shape in this form.
      if (shape != cursor_shape_ && !kind_.linux_console) {
        out += "\x1b[";
        AppendNumber(out, shape);
        out += " q";
        cursor_shape_ = shape;
      }
      AppendMove(out, layout.left + video.cursor_column, line);
      out += "\x1b[?25h";
    }
  }
  return out;
}

std::string ScreenLeftBehind(const VideoState& video, TerminalKind kind) {
  std::string out;
  if (video.mode == kGraphicsMode) return out;
  Rgb colours[16];
  AttributeColours(video, colours);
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
      AppendColour(out, 38, colours[attribute & 0x0F], kind);
      AppendColour(out, 48, colours[(attribute >> 4) & 7], kind);
      AppendUtf8(out, Shown(code == 0 || code == 255 ? U' ' : kCp437ToUnicode[code], kind));
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}
