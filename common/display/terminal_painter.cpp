// The terminal's cell painter.
#include "terminal_painter.h"

#include <algorithm>
#include <cstring>

#include "cp437.h"

namespace {

// How many times its own size the 320 x 200 picture may grow to on a
// large terminal.
constexpr int kLargestPictureScale = 2;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// The 16 ANSI colours in ANSI's order as a VGA shows them: the PC's 16
// text colours land on them by colour, PC blue (1) on ANSI blue (4).
constexpr Rgb kAnsiColours[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                  {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                  {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                  {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

int Distance(Rgb a, Rgb b) {
  const int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
  return r * r + g * g + bl * bl;
}

// The levels of the 256-colour palette's 6x6x6 cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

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

void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out.push_back(';');
  AppendNumber(out, column + 1);
  out.push_back('H');
}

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

// The text screen takes at most its 80 columns, centred on a wider
// terminal, and its rows, centred on a taller one.  A terminal too small
// has the notice's line above the rows; an 80 x 50 screen in half blocks
// keeps that line above it for the notice that says why.
void PaintText(const VideoState& video, bool blink_on, bool explain_half_blocks, TerminalPicture& wanted) {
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

// The 320 x 200 picture in half blocks: each character cell shows two
// picture dots, top in the foreground and bottom in the background, each
// the average of the pixels it covers.  The picture keeps its 4:3 shape,
// centred; it grows with the terminal up to twice its own dots, beyond
// which a larger terminal shows nothing more of it.
void PaintPicture(const VideoState& video, TerminalPicture& wanted) {
  const int columns = wanted.columns, lines = wanted.lines;
  Rgb colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = DacColour(video.dac, i);
  int dots_high = std::min({lines * 2, columns * 3 / 4, kLargestPictureScale * kGraphicsHeight});
  dots_high = std::max(2, dots_high & ~1);
  const int dots_wide = std::max(1, std::min(columns, dots_high * 4 / 3));
  const int left = (columns - dots_wide) / 2;
  const int top = std::max(0, (lines - dots_high / 2) / 2);
  wanted.left = left;
  wanted.top = top;
  wanted.width = dots_wide;
  wanted.height = std::min(dots_high / 2, lines - top);
  wanted.cells.assign(static_cast<size_t>(wanted.width) * wanted.height, TerminalCell{});
  auto average = [&](int dx, int dy) {
    const int x0 = dx * kGraphicsWidth / dots_wide,
              x1 = std::max(x0 + 1, (dx + 1) * kGraphicsWidth / dots_wide);
    const int y0 = dy * kGraphicsHeight / dots_high,
              y1 = std::max(y0 + 1, (dy + 1) * kGraphicsHeight / dots_high);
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
  for (int line = 0; line < wanted.height; ++line) {
    for (int dx = 0; dx < dots_wide; ++dx) {
      TerminalCell& cell = wanted.Cell(left + dx, top + line);
      cell.character = U'\u2580';
      cell.fg = average(dx, line * 2);
      cell.bg = average(dx, line * 2 + 1);
    }
  }
}

}  // namespace

TerminalKind TerminalKindFrom(TerminalColours asked, const char* colorterm, const char* term) {
  TerminalKind kind;
  const std::string term_name = term ? term : "";
  const std::string colour_term = colorterm ? colorterm : "";
  kind.linux_console = term_name == "linux" || term_name.rfind("linux-", 0) == 0;
  if (asked != TerminalColours::kAuto) {
    kind.colours = asked;
  } else if (kind.linux_console) {
    kind.colours = TerminalColours::k16;
  } else if (colour_term == "truecolor" || colour_term == "24bit") {
    kind.colours = TerminalColours::kDirect;
  } else if (term_name.find("256col") != std::string::npos) {
    kind.colours = TerminalColours::k256;
  } else {
    kind.colours = TerminalColours::k16;
  }
  return kind;
}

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

int Nearest256(Rgb c) {
  const int r = NearestLevel(c.r), g = NearestLevel(c.g), b = NearestLevel(c.b);
  const int cube = 16 + 36 * r + 6 * g + b;
  const Rgb cube_colour{static_cast<uint8_t>(kCubeLevels[r]), static_cast<uint8_t>(kCubeLevels[g]),
                        static_cast<uint8_t>(kCubeLevels[b])};
  // The grey ramp: 24 steps of 10 from 8.
  const int mean = (c.r + c.g + c.b) / 3;
  const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const uint8_t level = static_cast<uint8_t>(8 + step * 10);
  return Distance(c, Rgb{level, level, level}) < Distance(c, cube_colour) ? 232 + step : cube;
}

int NearestAnsi(Rgb c, int count) {
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (Distance(c, kAnsiColours[i]) < Distance(c, kAnsiColours[best])) best = i;
  }
  return best;
}

char32_t ConsoleCharacter(char32_t c) {
  // Latin-1, the box-drawing and block characters and the square: the
  // console fonts have these.
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF) || (c >= 0x2500 && c <= 0x259F) || c == 0x25A0) {
    return c;
  }
  switch (c) {
    case U'\u2191':
    case U'\u25B2':
      return U'^';
    case U'\u2193':
    case U'\u25BC':
      return U'v';
    case U'\u2192':
    case U'\u25BA':
      return U'>';
    case U'\u2190':
    case U'\u25C4':
      return U'<';
    case U'\u2195':
    case U'\u21A8':
    case U'\u2320':
    case U'\u2321':
      return U'|';
    case U'\u2194':
    case U'\u25AC':
      return U'-';
    case U'\u203C':
      return U'!';
    case U'\u221F':
      return U'L';
    case U'\u2022':
    case U'\u2219':
      return U'\u00B7';
    case U'\u25D8':
    case U'\u25CB':
    case U'\u25D9':
    case U'\u263A':
    case U'\u263B':
      return U'o';
    case U'\u2302':
      return U'^';
    case U'\u03B1':
      return U'a';
    case U'\u0393':
      return U'G';
    case U'\u03C0':
    case U'\u2229':
    case U'\u207F':
      return U'n';
    case U'\u03A3':
      return U'E';
    case U'\u03C3':
      return U's';
    case U'\u03C4':
      return U't';
    case U'\u03A6':
    case U'\u03C6':
    case U'\u0192':
      return U'f';
    case U'\u0398':
    case U'\u03A9':
      return U'O';
    case U'\u03B4':
      return U'd';
    case U'\u221E':
      return U'8';
    case U'\u03B5':
      return U'e';
    case U'\u2261':
      return U'=';
    case U'\u2265':
      return U'>';
    case U'\u2264':
      return U'<';
    case U'\u2248':
      return U'~';
    case U'\u221A':
      return U'v';
    case U'\u20A7':
      return U'P';
    default:
      return U'*';
  }
}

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
    PaintPicture(video, wanted);
  } else {
    PaintText(video, blink_on, explain_half_blocks, wanted);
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
