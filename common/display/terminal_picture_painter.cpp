// The terminal's picture painter: the 320 x 200 mode as half blocks.
#include <algorithm>

#include "terminal_painter.h"

namespace {

// How many times its own size the 320 x 200 picture may grow to on a
// large terminal.
constexpr int kLargestPictureScale = 2;

}  // namespace

// The 320 x 200 picture in half blocks: each character cell shows two
// picture dots, top in the foreground and bottom in the background, each
// the average of the pixels it covers.  The picture keeps its 4:3 shape,
// centred; it grows with the terminal up to twice its own dots, beyond
// which a larger terminal shows nothing more of it.
void PaintPictureCells(const VideoState& video, TerminalPicture& wanted) {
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
