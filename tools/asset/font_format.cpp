/*
 * Translates between a font's bytes and a text that shows glyphs as rows of dots and hashes.
 * ApplyGlyphs walks the source lines, has GlyphCode read each header and GlyphRow each of the 16
 * lines below it, and overwrites those bytes in a copy of the base. DescribeChangedGlyphs goes the
 * other way and writes only the glyphs that differ, in a form that ApplyGlyphs accepts over the
 * same base. Both index 4096 bytes without checking, so CheckFontSize must have passed for each
 * font first.
 */
#include "font_format.h"

#include <charconv>
#include <cstdio>

#include "cp437.h"

namespace {

// The character code of a 'glyph' line's argument: a decimal number, 0xNN
// or a quoted character of code page 437, optionally followed by a comment.
int GlyphCode(std::string_view argument, const std::string& file, int line, int column) {
  std::string_view rest;
  int code = -1;
  if (!argument.empty() && argument.front() == '\'') {
    const std::vector<char32_t> chars = DecodeUtf8(argument, file, line);
    // The third character must be the closing quote, so ''' names the quote itself and '#' is a
    // code, not a comment.
    if (chars.size() < 3 || chars[2] != U'\'')
      Fail(file, line, column, "a quoted glyph code is one character between single quotes");
    code = UnicodeToCp437(chars[1]);
    // The fault lies one column further on, behind the opening quote.
    if (code < 0) Fail(file, line, column + 1, "the quoted character is not in code page 437");
    // Skips the character's bytes and both quotes. The decoder refuses overlong forms, so encoding
    // again gives the length it had in the source.
    rest = argument.substr(EncodeUtf8(chars[1]).size() + 2);
  } else {
    const std::size_t end = argument.find_first_of(" \t");
    const std::string_view number = argument.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : argument.substr(end);
    // from_chars does not accept a 0x prefix, so it is cut off first. A bare "0x" is too short to
    // count as hex and fails below at the 'x'.
    const bool hex = number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    const std::string_view digits = hex ? number.substr(2) : number;
    long value = -1;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // Digits must fill the whole word. A number too large for long passes this test, since its
    // digits were all consumed, and is reported as out of range below.
    if (digits.empty() || error == std::errc::invalid_argument || stop != digits.data() + digits.size()) {
      Fail(file, line, column,
           "bad glyph code '" + std::string(number) + "': use a number, 0xNN or a quoted character");
    }
    if (error == std::errc::result_out_of_range || value < 0 || value >= kGlyphCount) {
      Fail(file, line, column, "glyph code " + std::string(number) + " is out of range 0 to 255");
    }
    code = static_cast<int>(value);
  }
  rest = TrimSpaces(rest);
  // A number ends at a space or tab, so a comment after it needs one in between: "65#x" is a bad
  // code, "65 #x" is 65.
  if (!rest.empty() && rest.front() != '#')
    Fail(file, line, column, "unexpected text after the glyph code: '" + std::string(rest) + "'");
  return code;
}

// One row of a glyph, 8 of '.' and '#', as a byte with bit 7 leftmost.
std::uint8_t GlyphRow(const std::string& text, const std::string& file, int line) {
  const std::vector<char32_t> chars = DecodeUtf8(text, file, line);
  // The blanks at both ends are skipped by index, not cut off, so that columns still count from
  // the start of the line.
  std::size_t first = 0;
  while (first < chars.size() && (chars[first] == ' ' || chars[first] == '\t')) ++first;
  std::size_t last = chars.size();
  while (last > first && (chars[last - 1] == ' ' || chars[last - 1] == '\t')) --last;
  std::uint8_t bits = 0;
  for (std::size_t i = first; i < last; ++i) {
    const int column = static_cast<int>(i) + 1;
    if (chars[i] != U'.' && chars[i] != U'#')
      Fail(file, line, column, "a glyph row holds only '.' (blank) and '#' (set)");
    // Tested before the shift, so that i - first stays within 0 to 7. The row "..####.." sets bits
    // 5 to 2 and gives 0x3C.
    if (i - first >= 8) Fail(file, line, column, "glyph row is longer than 8 pixels");
    if (chars[i] == U'#') bits |= static_cast<std::uint8_t>(0x80 >> (i - first));
  }
  if (last - first < 8) {
    Fail(file, line, static_cast<int>(last) + 1,
         "glyph row has " + std::to_string(last - first) + " pixels, expected 8");
  }
  return bits;
}

}  // namespace

void CheckFontSize(const Bytes& font, const std::string& file) {
  if (font.size() != kFontBytes) {
    Fail(file, "holds " + std::to_string(font.size()) + " bytes, a font has " + std::to_string(kFontBytes));
  }
}

Bytes ApplyGlyphs(const Bytes& base, const std::vector<std::string>& lines, const std::string& file) {
  Bytes font = base;
  // The line number at which each code was given; 0 means not yet, which works because lines count
  // from 1.
  int given_at[kGlyphCount] = {};
  const int line_count = static_cast<int>(lines.size());
  int index = 0;
  while (index < line_count) {
    const int line = index + 1;
    const std::string_view raw = lines[index++];
    const std::string_view text = TrimSpaces(raw);
    if (text.empty() || text.front() == '#') continue;
    // The text is trimmed, so a blank after "glyph" proves that an argument follows and GlyphCode
    // never gets an empty one.
    if (text.substr(0, 5) != "glyph" || text.size() < 6 || (text[5] != ' ' && text[5] != '\t')) {
      Fail(file, line, 1, "expected 'glyph CODE' or a '#' comment, found '" + std::string(text) + "'");
    }
    const std::string_view argument = TrimSpaces(text.substr(5));
    // Both views point into the same line, so their distance is the column: in "  glyph 65" the
    // argument starts at column 9.
    const int column = static_cast<int>(argument.data() - raw.data()) + 1;
    const int code = GlyphCode(argument, file, line, column);
    if (given_at[code] != 0) {
      Fail(file, line, column,
           "glyph " + std::to_string(code) + " is already given at line " + std::to_string(given_at[code]));
    }
    given_at[code] = line;
    // The 16 lines after a header are taken as rows whatever they hold. Blank or comment lines are
    // not skipped here, because '#' is a pixel; they fail in GlyphRow.
    for (int row = 0; row < kGlyphRows; ++row) {
      if (index == line_count) {
        Fail(file, line, 0,
             "glyph " + std::to_string(code) + " has " + std::to_string(row) + " rows, expected 16");
      }
      const int row_line = index + 1;
      // Glyphs lie one after another: row 1 of 'Z' (90) is byte 90 * 16 + 1 = 1441.
      font[static_cast<std::size_t>(code) * kGlyphRows + row] = GlyphRow(lines[index++], file, row_line);
    }
  }
  return font;
}

std::string DescribeChangedGlyphs(const Bytes& base, const Bytes& font) {
  std::string source = "# Glyphs that differ from the standard font.\n";
  for (int code = 0; code < kGlyphCount; ++code) {
    const std::size_t first = static_cast<std::size_t>(code) * kGlyphRows;
    bool same = true;
    for (int row = 0; row < kGlyphRows; ++row) same = same && base[first + row] == font[first + row];
    if (same) continue;
    char header[48];
    // Visible ASCII is written quoted. The space and the quote itself take the hex form, as do
    // codes from 0x7F up.
    if (code > 0x20 && code < 0x7F && code != '\'') {
      std::snprintf(header, sizeof header, "\nglyph '%c'\n", code);
    } else {
      std::snprintf(header, sizeof header, "\nglyph 0x%02X", code);
    }
    source += header;
    if (!(code > 0x20 && code < 0x7F && code != '\'')) {
      const char32_t picture = kCp437ToUnicode[code];
      // The hex header has no line end yet; it comes here, after a comment showing the character
      // unless that would be blank.
      source += picture == U' ' || picture == 0xA0 ? "\n" : "  # " + EncodeUtf8(picture) + "\n";
    }
    for (int row = 0; row < kGlyphRows; ++row) {
      for (int bit = 0; bit < 8; ++bit) source += (font[first + row] & (0x80 >> bit)) ? '#' : '.';
      source += '\n';
    }
  }
  return source;
}
