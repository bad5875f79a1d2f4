// tarquell's stored assets against what the program depends on: the form
// screens against the field tables, the menu's rows and frame, the closing
// screen's free rows, the information pages' hint lines, the display
// font's changed glyphs and every property of the title picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "forms.h"
#include "screens.h"
#include "standard_font_8x16.h"

namespace {

constexpr uint8_t kPlaceholder = 4;
constexpr uint8_t kPlaceholderAttribute = 0x08;

uint8_t Char(const unsigned char* screen, int column, int row) {
  return screen[(row - 1) * 160 + (column - 1) * 2];
}
uint8_t Attribute(const unsigned char* screen, int column, int row) {
  return screen[(row - 1) * 160 + (column - 1) * 2 + 1];
}
std::string Text(const unsigned char* screen, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(Char(screen, column + i, row));
  return text;
}

struct FormCase {
  const char* name;
  const FormSpec& form;
  size_t screen_size;
  size_t fields;
  int placeholders;
  const char* file_name;
  // The labels of the left half's fields in visiting order; "" for the
  // second and third group of a phone number, which share one label.
  std::vector<std::string> left_labels;
};

const std::vector<std::string> kPersonalLabels = {
    "Handle", "First Name", "Last Name", "Voice #", "", "", "Data #", "", "", "State", "Past Affiliations"};

std::vector<std::string> With(std::vector<std::string> middle) {
  std::vector<std::string> all = kPersonalLabels;
  all.insert(all.end(), middle.begin(), middle.end());
  return all;
}

const std::vector<FormCase>& FormCases() {
  static const std::vector<FormCase> kCases = {
      {"ansi", kForms[0], AnsiFormScreen_size, 32, 468, "ansi.app",
       With({"Years Drawing", "ANSi Software Used", "Number of Quality ANSi's a Month",
             "Average Time Spent on an ANSi", "Your Best ANSi (File Name)", "Computer Type", "Total Meggage",
             "Modem Type"})},
      {"vga", kForms[1], VgaFormScreen_size, 32, 466, "vga.app",
       With({"Years Drawing", "VGA Software Used", "Number of Quality VGAs a Month",
             "Average Time Spent on a VGA", "Your Best VGA (File Name)", "Computer Type", "Total Meggage",
             "Modem Type"})},
      {"coder", kForms[2], CoderFormScreen_size, 32, 491, "coder.app",
       With({"Years Coding", "Languages Used", "Genre of Programs Coded", "Average Time Spent on a Program",
             "Your Best Program (Program Name)", "Computer Type", "Total Meggage", "Modem Type"})},
      {"mod", kForms[3], ModFormScreen_size, 32, 466, "mod.app",
       With({"Years Composing", "Mod Software Used", "Number of Quality Mods a Month",
             "Average Time Spent on a Mod", "Your Best Mod (File Name)", "Computer Type", "Total Meggage",
             "Modem Type"})},
      {"site", kForms[4], SiteFormScreen_size, 36, 529, "site.app",
       With({"Board Name", "Age of Board", "Board Number", "", "", "Software Running", "Number of Users",
             "Other Affiliations", "Nets", "Total Meggage", "CoSysops", "Modem Brand and Speed"})},
  };
  return kCases;
}

TEST(FormScreens, PlaceholdersAreExactlyTheFields) {
  for (const FormCase& c : FormCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.screen_size, 4000u);
    EXPECT_EQ(c.form.fields.size(), c.fields);
    EXPECT_STREQ(c.form.file_name, c.file_name);
    std::set<std::pair<int, int>> field_cells;
    int total = 0;
    for (const FieldSpec& f : c.form.fields) {
      total += f.length;
      for (int i = 0; i < f.length; ++i) {
        const int column = f.column + i;
        EXPECT_LE(column, 78) << "field at " << int(f.column) << "," << int(f.row);
        EXPECT_TRUE(field_cells.insert({column, f.row}).second) << "fields overlap at " << column;
        EXPECT_EQ(Char(c.form.screen, column, f.row), kPlaceholder) << column << "," << int(f.row);
        EXPECT_EQ(Attribute(c.form.screen, column, f.row), kPlaceholderAttribute) << column;
      }
    }
    EXPECT_EQ(total, c.placeholders);
    int found = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (Char(c.form.screen, column, row) != kPlaceholder) continue;
        ++found;
        EXPECT_TRUE(field_cells.count({column, row})) << "stray placeholder at " << column << "," << row;
      }
    }
    EXPECT_EQ(found, c.placeholders);
  }
}

TEST(FormScreens, LabelsBracesAndBorders) {
  for (const FormCase& c : FormCases()) {
    SCOPED_TRACE(c.name);
    const unsigned char* s = c.form.screen;
    const size_t left_fields = c.fields - 13;
    ASSERT_EQ(c.left_labels.size(), left_fields);
    for (size_t i = 0; i < left_fields; ++i) {
      const FieldSpec& f = c.form.fields[i];
      SCOPED_TRACE(c.left_labels[i].empty() ? "phone group" : c.left_labels[i]);
      // A phone number's groups are joined by dots; the number as a whole
      // stands between braces.
      const bool continues = i + 1 < left_fields && c.left_labels[i + 1].empty();
      EXPECT_EQ(Char(s, f.column - 1, f.row), c.left_labels[i].empty() ? '.' : '{');
      EXPECT_EQ(Char(s, f.column + f.length, f.row), continues ? '.' : '}');
      if (c.left_labels[i].empty()) continue;
      // The label ends right before the brace and its colon, or stands on
      // the row above for the "Your Best ..." fields.
      const std::string& label = c.left_labels[i];
      if (label.rfind("Your Best", 0) == 0) {
        EXPECT_EQ(Text(s, f.column - 1, f.row - 1, label.size()), label);
      } else {
        EXPECT_EQ(Text(s, f.column - 2 - label.size(), f.row, label.size() + 1), label + ":");
      }
    }
    // The references block: headings at column 48, labels right before
    // their fields, no braces.
    EXPECT_EQ(Text(s, 48, 3, 18), "Member References:");
    EXPECT_EQ(Text(s, 48, 8, 17), "Board References:");
    EXPECT_EQ(Text(s, 48, 13, 9), "Acronyms:");
    const char* numbers[] = {"1:", "2:", "3:", "1:", "2:", "3:"};
    for (int i = 0; i < 6; ++i) {
      const FieldSpec& f = c.form.fields[left_fields + i];
      EXPECT_EQ(Text(s, f.column - 2, f.row, 2), numbers[i]);
    }
    for (int i = 6; i < 10; ++i) {
      const FieldSpec& f = c.form.fields[left_fields + i];
      const std::string acronym = Text(s, 48, f.row, f.column - 48);
      EXPECT_TRUE(acronym.size() == 4 || acronym.size() == 5) << acronym;
      EXPECT_EQ(acronym.back(), ':');
      for (size_t k = 0; k + 1 < acronym.size(); ++k) EXPECT_TRUE(std::isalpha(acronym[k])) << acronym;
    }
    EXPECT_EQ(Text(s, 48, 19, 9), "Comments:");
    // The frame: the right border in column 79 and nothing in column 80,
    // rows 24 and 25 empty.
    for (int row = 2; row <= 22; ++row) {
      EXPECT_EQ(Char(s, 79, row), 0xB3) << row;
      EXPECT_EQ(Char(s, 1, row), 0xB3) << row;
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Char(s, 80, row), ' ') << row;
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(Char(s, column, 24), ' ');
      EXPECT_EQ(Char(s, column, 25), ' ');
    }
  }
}

TEST(FormScreens, TitleWordsInTheTopBorder) {
  const struct {
    const unsigned char* screen;
    std::vector<std::string> words;
  } cases[] = {
      {AnsiFormScreen, {"Zovar", "ANSi", "Artist"}}, {VgaFormScreen, {"Zovar", "VGA", "Artist"}},
      {CoderFormScreen, {"Zovar", "Coder"}},         {ModFormScreen, {"Zovar", "Mod", "Creator"}},
      {SiteFormScreen, {"Zovar", "Distro"}},
  };
  for (const auto& c : cases) {
    const std::string top = Text(c.screen, 1, 1, 80);
    size_t at = 0;
    for (const std::string& word : c.words) {
      const size_t found = top.find(word, at);
      ASSERT_NE(found, std::string::npos) << word;
      at = found + word.size();
    }
    EXPECT_EQ(static_cast<uint8_t>(top[0]), 0xD5);  // double line, single side
    EXPECT_EQ(static_cast<uint8_t>(top[78]), 0xB8);
  }
}

TEST(MenuScreen, EntriesCentredInsideTheBox) {
  const char* entries[] = {"Apply as an ANSi Artist", "Apply as a VGA Artist", "Apply as a Coder",
                           "Apply as a Mod Composer", "Apply as a Zovar Site", "See Info and Greets",
                           "Exit Program to Dos"};
  ASSERT_EQ(MenuScreen_size, 4000u);
  for (int i = 0; i < 7; ++i) {
    const int row = 13 + i;
    const std::string inside = Text(MenuScreen, 22, row, 37);
    const std::string entry = entries[i];
    const size_t at = inside.find(entry);
    ASSERT_NE(at, std::string::npos) << entry;
    const size_t right = 37 - at - entry.size();
    EXPECT_LE(at > right ? at - right : right - at, 1u) << entry;
    EXPECT_EQ(inside.find_first_not_of(' '), at) << entry;
    // The box's side lines (corners on the first row).
    const uint8_t left = Char(MenuScreen, 21, row), right_side = Char(MenuScreen, 59, row);
    EXPECT_EQ(left, row == 13 ? 0xDA : 0xB3);
    EXPECT_EQ(right_side, row == 13 ? 0xBF : 0xB3);
  }
  EXPECT_EQ(Char(MenuScreen, 21, 20), 0xC0);
  EXPECT_EQ(Char(MenuScreen, 59, 20), 0xD9);
}

TEST(OtherScreens, SizesAndTheClosingScreensFreeRows) {
  EXPECT_EQ(InfoPage1_size, 4000u);
  EXPECT_EQ(InfoPage2_size, 4000u);
  ASSERT_EQ(ClosingScreen_size, 4000u);
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(Char(ClosingScreen, column, 24), ' ');
    EXPECT_EQ(Char(ClosingScreen, column, 25), ' ');
  }
  EXPECT_NE(Text(ClosingScreen, 1, 3, 80).find("This has been a..."), std::string::npos);
}

// The hint line at the foot of each information page names, as "keys:
// what they do", every key the page treats apart and what the rest do:
// Up (arrow 24), Left (arrow 27) and PgUp on page 1; those, Down (arrow
// 25), Right (arrow 26) and PgDn on page 2.  tarquell_e2e presses the
// keys a hint line names and checks the program does what it says.
TEST(InfoPages, HintLinesNameTheirKeys) {
  const std::string up = "\x18 \x1b PgUp: ", down = "\x19 \x1a PgDn: ";
  const struct {
    const char* name;
    const unsigned char* screen;
    std::vector<std::string> parts;
  } kPages[] = {
      {"InfoPage1", InfoPage1, {up + "this page", "any other key: page 2"}},
      {"InfoPage2", InfoPage2, {up + "page 1", down + "this page", "any other key: the menu"}},
  };
  for (const auto& page : kPages) {
    SCOPED_TRACE(page.name);
    const std::string hint = Text(page.screen, 1, 24, 80);
    size_t at = 0;
    for (const std::string& part : page.parts) {
      const size_t found = hint.find(part, at);
      ASSERT_NE(found, std::string::npos) << part;
      at = found + part.size();
    }
  }
}

TEST(DisplayFont, DiffersInExactlyTheListedGlyphs) {
  ASSERT_EQ(DisplayFont_size, 4096u);
  std::set<int> expected = {16, 17, 30, 31, 33, 45, 174, 175, 240, 247};
  for (int c = 40; c <= 43; ++c) expected.insert(c);
  for (int c = 47; c <= 63; ++c) expected.insert(c);
  for (int c = 65; c <= 94; ++c) expected.insert(c);
  for (int c = 97; c <= 127; ++c) expected.insert(c);
  ASSERT_EQ(expected.size(), 92u);
  std::set<int> changed;
  for (int c = 0; c < 256; ++c) {
    for (int y = 0; y < 16; ++y) {
      if (DisplayFont[c * 16 + y] != standard_font_8x16[c * 16 + y]) changed.insert(c);
    }
  }
  EXPECT_EQ(changed, expected);
}

TEST(DisplayFont, ThinStrokes) {
  // One-pixel strokes: no changed glyph holds a solid 2 x 2 square.
  for (int c = 0; c < 256; ++c) {
    const uint8_t* glyph = DisplayFont + c * 16;
    if (std::equal(glyph, glyph + 16, standard_font_8x16 + c * 16)) continue;
    for (int y = 0; y + 1 < 16; ++y) {
      const uint8_t both = glyph[y] & glyph[y + 1];
      EXPECT_EQ(both & (both << 1) & 0xFF, 0) << "glyph " << c << " row " << y;
    }
  }
}

uint16_t Word(const unsigned char* p) { return p[0] | p[1] << 8; }

TEST(TitlePicture, EveryProperty) {
  const unsigned char* p = TitlePicture;
  ASSERT_EQ(TitlePicture_size, 13499u);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 5);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(p[3], 8);
  EXPECT_EQ(Word(p + 4), 0);
  EXPECT_EQ(Word(p + 6), 0);
  EXPECT_EQ(Word(p + 8), 319);
  EXPECT_EQ(Word(p + 10), 199);
  EXPECT_EQ(p[65], 1);
  EXPECT_EQ(Word(p + 66), 320);
  const size_t palette_at = TitlePicture_size - 769;
  EXPECT_EQ(p[palette_at], 12);

  // Decode line by line; every run must end within its line and the data
  // must end exactly at the palette marker.
  std::vector<uint8_t> pixels;
  size_t at = 128;
  for (int y = 0; y < 200; ++y) {
    int x = 0;
    while (x < 320) {
      ASSERT_LT(at, palette_at) << "data ends in line " << y;
      uint8_t b = p[at++];
      int count = 1;
      if (b >= 0xC0) {
        count = b & 0x3F;
        b = p[at++];
      }
      ASSERT_LE(x + count, 320) << "a run crosses the end of line " << y;
      pixels.insert(pixels.end(), count, b);
      x += count;
    }
  }
  EXPECT_EQ(at, palette_at);
  for (int y = 0; y < 200; ++y) EXPECT_EQ(pixels[y * 320 + 319], 0) << "row " << y;
  std::set<uint8_t> used(pixels.begin(), pixels.end());
  EXPECT_EQ(used.count(255), 0u);
  // A dark-blue panel and grey letters: the picture uses both kinds.
  const unsigned char* palette = p + palette_at + 1;
  bool dark_blue = false, grey = false;
  for (uint8_t c : used) {
    const int r = palette[c * 3], g = palette[c * 3 + 1], b = palette[c * 3 + 2];
    dark_blue |= r < 16 && g < 16 && b >= 40 && b < 128;
    grey |= r > 96 && std::abs(r - g) < 8 && std::abs(r - b) < 24;
  }
  EXPECT_TRUE(dark_blue);
  EXPECT_TRUE(grey);
}

}  // namespace
