// The terminal's colours and characters: what a terminal can show, and
// the colours and characters nearest to the adapter's that it has.
#include "terminal_colours.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The 16 ANSI colours in ANSI's order as a VGA shows them: the PC's 16
// text colours land on them by colour, PC blue (1) on ANSI blue (4).
constexpr Rgb kAnsiColours[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                  {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                  {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                  {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

// The squared distance; no root is needed because results are only compared with each other. The
// largest, black to white, is 195075 and fits an int.
int Distance(Rgb a, Rgb b) {
  const int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
  return r * r + g * g + bl * bl;
}

// The levels of the 256-colour palette's 6x6x6 cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The cube's levels are unevenly spaced, so they are searched, not computed. A tie keeps the lower
// level: 115 is 20 away from both 95 and 135 and gives index 1.
int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

}  // namespace

TerminalKind TerminalKindFrom(TerminalColours asked, const char* colorterm, const char* term) {
  TerminalKind kind;
  const std::string term_name = term ? term : "";
  const std::string colour_term = colorterm ? colorterm : "";
  // Decided before the colours and apart from them, so that colours asked for by hand do not lift
  // the console's limit on characters. Names such as linux-16color count too.
  kind.linux_console = term_name == "linux" || term_name.rfind("linux-", 0) == 0;
  if (asked != TerminalColours::kAuto) {
    kind.colours = asked;
  } else if (kind.linux_console) {
    kind.colours = TerminalColours::k16;
  } else if (colour_term == "truecolor" || colour_term == "24bit") {
    // COLORTERM comes before TERM, so a terminal with both truecolor and a 256-colour name gets
    // direct colour.
    kind.colours = TerminalColours::kDirect;
  } else if (term_name.find("256col") != std::string::npos) {
    kind.colours = TerminalColours::k256;
  } else {
    kind.colours = TerminalColours::k16;
  }
  return kind;
}

// Takes the better of one cube colour and one grey. For 100, 100, 100 the cube gives 59 (level 95,
// distance 75) and the ramp 241 (level 98, distance 12), so 241 is returned.
int Nearest256(Rgb c) {
  const int r = NearestLevel(c.r), g = NearestLevel(c.g), b = NearestLevel(c.b);
  const int cube = 16 + 36 * r + 6 * g + b;
  const Rgb cube_colour{static_cast<uint8_t>(kCubeLevels[r]), static_cast<uint8_t>(kCubeLevels[g]),
                        static_cast<uint8_t>(kCubeLevels[b])};
  // The grey ramp: 24 steps of 10 from 8.
  const int mean = (c.r + c.g + c.b) / 3;
  // Adding 5 rounds to the nearest step. The clamp holds light means on the ramp: 255 would give
  // step 25 and becomes 23, level 238.
  const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const uint8_t level = static_cast<uint8_t>(8 + step * 10);
  // A tie goes to the cube, and pure white stays 231, which the cube has exactly.
  return Distance(c, Rgb{level, level, level}) < Distance(c, cube_colour) ? 232 + step : cube;
}

// The count must not pass 16, the table's length. Limiting it can change the hue: 255, 85, 85 is
// index 9 among all 16 but index 3 among the first 8.
int NearestAnsi(Rgb c, int count) {
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (Distance(c, kAnsiColours[i]) < Distance(c, kAnsiColours[best])) best = i;
  }
  return best;
}

// One character always gives one character, so a row keeps its width in cells.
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
      // The middle dot is the one replacement outside ASCII; it lies in the Latin-1 range passed
      // through above.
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
      // Control codes end here as well, 0x00 to 0x1F and 0x7F to 0x9F, so none is returned as
      // itself.
      return U'*';
  }
}
