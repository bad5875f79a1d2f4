#include "screen_format.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "cp437.h"

namespace {

// One of the three sections of a source: its rows, kept with their line
// numbers for error messages.
struct Section {
  const char* name;
  // 0 means the section has not been seen, as real line numbers start at 1.
  int header_line = 0;
  std::vector<std::pair<int, std::vector<char32_t>>> rows;
};

std::string CharacterName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Returns -1 for anything else, so callers can report the character with its position.
int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Checks that a row is '|', 80 cells, '|' and returns the cells.
std::vector<char32_t> RowCells(const std::string& text, const std::string& file, int line) {
  // Decoding first makes the counts below count characters, not bytes.
  std::vector<char32_t> chars = DecodeUtf8(text, file, line);
  const int length = static_cast<int>(chars.size());
  // The length test catches a lone '|', which would otherwise serve as both opening and closing
  // bar. The caller has already seen the opening one.
  if (length < 2 || chars.back() != U'|')
    Fail(file, line, length + 1, "row must end with '|' after 80 cells");
  const int cells = length - 2;
  if (cells != kScreenColumns) {
    // A long row is reported at column 82, where the closing bar belongs; a short one at the bar
    // that came too early, such as column 81 for 79 cells.
    Fail(file, line, cells > kScreenColumns ? kScreenColumns + 2 : length,
         "row has " + std::to_string(cells) + " cells, expected 80");
  }
  return std::vector<char32_t>(chars.begin() + 1, chars.end() - 1);
}

void CheckRowCount(const Section& section, int rows, const std::string& file) {
  if (section.header_line != 0 && static_cast<int>(section.rows.size()) != rows) {
    Fail(file, section.header_line, 0,
         std::string("section '") + section.name + "' has " + std::to_string(section.rows.size()) +
             " rows, expected " + std::to_string(rows));
  }
}

}  // namespace

// Foreground 14 on background 9 gives 14 | 1 << 4 | 0x80 = 0x9E. Digits must be 0-15, or they
// spill into other bits.
int ScreenAttribute(int foreground, int background) {
  return foreground | (background & 7) << 4 | (background >= 8 ? 0x80 : 0);
}

// For 0x9E the middle bits give 1 and the top bit adds 8, so 9.
int BackgroundDigit(int attribute) { return (attribute >> 4 & 7) + (attribute & 0x80 ? 8 : 0); }

Bytes CompileScreen(const std::vector<std::string>& lines, const std::string& file) {
  int rows = 0;
  // The merging pass indexes this array by number, so the order chars, fg, bg matters.
  std::array<Section, 3> sections = {Section{"chars", 0, {}}, Section{"fg", 0, {}}, Section{"bg", 0, {}}};
  Section* current = nullptr;
  const int last_line = static_cast<int>(lines.size());

  for (int index = 0; index < last_line; ++index) {
    const int line = index + 1;
    std::string_view text = lines[index];
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Only trailing blanks were removed, so an indented '#' is not taken as a comment.
    if (text.empty() || text.front() == '#') continue;

    if (text.front() == '|') {
      if (current == nullptr) Fail(file, line, 1, "row outside a chars, fg or bg section");
      // Stops at the first surplus row, so the later count check is left to find sections that are
      // too short.
      if (static_cast<int>(current->rows.size()) == rows) {
        Fail(file, line, 1,
             std::string("section '") + current->name + "' has more than " + std::to_string(rows) + " rows");
      }
      current->rows.emplace_back(line, RowCells(std::string(text), file, line));
      continue;
    }

    const std::string_view word = TrimSpaces(text);
    // A blank must follow the word, so "rows25" ends up as an unknown line.
    if (word.substr(0, 4) == "rows" && (word.size() == 4 || word[4] == ' ' || word[4] == '\t')) {
      if (rows != 0) Fail(file, line, 1, "second 'rows' line");
      const std::string_view number = TrimSpaces(word.substr(4));
      // Requiring the parse to reach the end rejects input such as "25x".
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), rows);
      if (number.empty() || error != std::errc() || end != number.data() + number.size() || rows < 1 ||
          rows > kMaxScreenRows) {
        Fail(file, line, 1, "'rows' needs a number from 1 to " + std::to_string(kMaxScreenRows));
      }
      continue;
    }
    Section* named = nullptr;
    for (Section& section : sections) {
      if (word == section.name) named = &section;
    }
    if (named == nullptr) {
      Fail(file, line, 1,
           "expected 'rows N', 'chars', 'fg', 'bg', a '|' row or a '#' comment, found '" + std::string(word) +
               "'");
    }
    if (rows == 0) Fail(file, line, 1, std::string("section '") + named->name + "' before 'rows N'");
    if (named->header_line != 0) {
      Fail(file, line, 1,
           std::string("second '") + named->name + "' section (first at line " +
               std::to_string(named->header_line) + ")");
    }
    // Checks the section just finished; the last one has no successor and is checked after the
    // loop.
    if (current != nullptr) CheckRowCount(*current, rows, file);
    named->header_line = line;
    current = named;
  }

  if (rows == 0) Fail(file, last_line, 0, "missing 'rows N' line");
  // After this loop every section holds exactly `rows` rows of 80 cells, which the unchecked
  // indexing below relies on.
  for (const Section& section : sections) {
    if (section.header_line == 0)
      Fail(file, last_line, 0, std::string("missing '") + section.name + "' section");
    CheckRowCount(section, rows, file);
  }

  Bytes screen(static_cast<std::size_t>(rows) * kScreenColumns * 2);
  for (int row = 0; row < rows; ++row) {
    const auto& [chars_line, chars] = sections[0].rows[row];
    const auto& [fg_line, fg] = sections[1].rows[row];
    const auto& [bg_line, bg] = sections[2].rows[row];
    for (int column = 0; column < kScreenColumns; ++column) {
      const int code = UnicodeToCp437(chars[column]);
      if (code < 0) {
        // Columns in messages count from 1 and include the opening bar, so cell 0 is column 2.
        Fail(file, chars_line, column + 2,
             "character " + CharacterName(chars[column]) + " is not in code page 437");
      }
      const int foreground = HexDigit(fg[column]);
      if (foreground < 0) {
        Fail(file, fg_line, column + 2,
             "foreground " + CharacterName(fg[column]) + " is not a hex digit 0-F");
      }
      const int background = HexDigit(bg[column]);
      if (background < 0) {
        Fail(file, bg_line, column + 2,
             "background " + CharacterName(bg[column]) + " is not a hex digit 0-F");
      }
      // Two bytes per cell: row 1, column 2 lands at (80 + 2) * 2 = 164.
      const std::size_t cell = (static_cast<std::size_t>(row) * kScreenColumns + column) * 2;
      screen[cell] = static_cast<std::uint8_t>(code);
      screen[cell + 1] = static_cast<std::uint8_t>(ScreenAttribute(foreground, background));
    }
  }
  return screen;
}

std::string DecompileScreen(const Bytes& screen, int rows, const std::string& file) {
  if (rows < 1 || rows > kMaxScreenRows)
    Fail(file, "rows must be from 1 to " + std::to_string(kMaxScreenRows));
  // The binary carries no row count, so the size must match the caller's exactly: 25 rows need
  // 4000 bytes.
  if (screen.size() != static_cast<std::size_t>(rows) * kScreenColumns * 2) {
    Fail(file, "holds " + std::to_string(screen.size()) + " bytes, " + std::to_string(rows) + " rows need " +
                   std::to_string(rows * kScreenColumns * 2));
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string chars = "chars\n", fg = "fg\n", bg = "bg\n";
  for (int row = 0; row < rows; ++row) {
    chars += '|';
    fg += '|';
    bg += '|';
    for (int column = 0; column < kScreenColumns; ++column) {
      const std::size_t cell = (static_cast<std::size_t>(row) * kScreenColumns + column) * 2;
      chars += EncodeUtf8(kCp437ToUnicode[screen[cell]]);
      fg += kHex[screen[cell + 1] & 0x0F];
      // Attribute 0x9E writes 'E' to fg and '9' to bg.
      bg += kHex[BackgroundDigit(screen[cell + 1])];
    }
    chars += "|\n";
    fg += "|\n";
    bg += "|\n";
  }
  // The 'rows' line leads because CompileScreen refuses a section before it.
  return "rows " + std::to_string(rows) + "\n" + chars + fg + bg;
}
