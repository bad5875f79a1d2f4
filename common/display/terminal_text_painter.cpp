// The terminal's text painter: the text screen as the terminal's cells,
// laid out on a terminal of any size.
#include <algorithm>
#include <string>

#include "cp437.h"
#include "terminal_painter.h"

namespace {

// The colour a text cell shows as one block: its foreground when its glyph
// covers at least half of the cell's dots, else its background.
Rgb CellBlockColour(const VideoState& video, const Rgb* colours, int row, int column, bool blink_on) {
  const uint8_t code = video.text[row * kTextRowBytes + column * kTextCellBytes];
  const uint8_t attribute = video.text[row * kTextRowBytes + column * kTextCellBytes + 1];
  const Rgb fg = colours[attribute & 0x0F], bg = colours[(attribute >> 4) & 0x07];
  if (BlinkHides(attribute, blink_on)) return bg;
  const uint8_t* glyph = video.font + code * 32;
  int covered = 0;
  for (int line = 0; line < video.char_height; ++line) covered += __builtin_popcount(glyph[line]);
  return covered * 2 >= 8 * video.char_height ? fg : bg;
}

void PaintNotice(const std::string& notice, TerminalPicture& wanted) {
  for (int column = 0; column < wanted.width && column < static_cast<int>(notice.size()); ++column) {
    TerminalCell& cell = wanted.Cell(wanted.left + column, 0);
    cell.character = static_cast<unsigned char>(notice[column]);
    cell.fg = Rgb{255, 255, 255};
    cell.bg = Rgb{170, 0, 0};
  }
}

}  // namespace

TextLayout LayOutText(const VideoState& video, int columns, int lines) {
  TextLayout layout;
  const bool wide = columns >= kTextColumns;
  // An 80 x 50 screen takes 25 lines in half blocks, until it fits whole.
  layout.half_blocks = video.rows > kTextRows && !(wide && lines >= video.rows);
  const int rows = layout.half_blocks ? (video.rows + 1) / 2 : video.rows;
  layout.lines_needed = rows;
  if (wide) layout.left = (columns - kTextColumns) / 2;
  if (wide && lines >= rows) {
    // Centred; half blocks keep the top line for their notice when there
    // is room for it.
    layout.top = layout.half_blocks && lines > rows ? 1 + (lines - 1 - rows) / 2 : (lines - rows) / 2;
    return layout;
  }
  // Too small: the notice on the top line, the screen's bottom rows below.
  layout.notice = true;
  layout.top = 1;
  layout.first_row = std::max(0, rows - (lines - 1));
  return layout;
}

std::string SizeNotice(int columns, int lines, int lines_needed) {
  return "terminal " + std::to_string(columns) + "x" + std::to_string(lines) + ": " +
         std::to_string(kTextColumns) + "x" + std::to_string(lines_needed) + " needed, enlarge it";
}

std::string HalfBlockNotice(int rows) {
  return std::to_string(kTextColumns) + "x" + std::to_string(rows) + " text needs " + std::to_string(rows) +
         " rows: shown in half blocks";
}

// The text screen takes at most its 80 columns, centred on a wider
// terminal, and its rows, centred on a taller one.  A terminal too small
// has the notice's line above the rows; an 80 x 50 screen in half blocks
// keeps that line above it for the notice that says why.
void PaintTextCells(const VideoState& video, bool blink_on, bool explain_half_blocks,
                    TerminalPicture& wanted) {
  const int columns = wanted.columns, lines = wanted.lines;
  const TextLayout layout = LayOutText(video, columns, lines);
  const int shown_lines = std::min(layout.lines_needed - layout.first_row, lines - layout.top);
  wanted.left = layout.left;
  wanted.top = layout.notice || layout.half_blocks ? 0 : layout.top;
  wanted.width = std::min(kTextColumns, columns);
  wanted.height = std::min(lines, layout.top + shown_lines) - wanted.top;
  wanted.cells.assign(static_cast<size_t>(wanted.width) * wanted.height, TerminalCell{});
  Rgb colours[16];
  AttributeColours(video, colours);
  if (layout.notice) {
    PaintNotice(SizeNotice(columns, lines, layout.lines_needed), wanted);
  } else if (layout.half_blocks && explain_half_blocks) {
    PaintNotice(HalfBlockNotice(video.rows), wanted);
  }
  const int shown_columns = wanted.width;
  for (int line = layout.top; line < layout.top + shown_lines; ++line) {
    // In half blocks the notice may stand over the top line for a while.
    if (line == 0 && explain_half_blocks && layout.half_blocks) continue;
    for (int column = 0; column < shown_columns; ++column) {
      TerminalCell& cell = wanted.Cell(layout.left + column, line);
      if (layout.half_blocks) {
        const int row = (layout.first_row + line - layout.top) * 2;
        if (row + 1 >= video.rows) break;
        cell.character = U'\u2580';
        cell.fg = CellBlockColour(video, colours, row, column, blink_on);
        cell.bg = CellBlockColour(video, colours, row + 1, column, blink_on);
        continue;
      }
      const int row = layout.first_row + line - layout.top;
      const uint8_t code = video.text[row * kTextRowBytes + column * kTextCellBytes];
      const uint8_t attribute = video.text[row * kTextRowBytes + column * kTextCellBytes + 1];
      cell.fg = colours[attribute & 0x0F];
      cell.bg = colours[(attribute >> 4) & 0x07];
      const bool hidden = BlinkHides(attribute, blink_on);
      cell.character = hidden || code == 0 || code == 255 ? U' ' : kCp437ToUnicode[code];
    }
  }
}
