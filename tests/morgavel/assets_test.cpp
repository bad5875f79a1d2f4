// The stored screens and the thin font of morgavel, as built from their
// sources: sizes, the form's labels, dot cells and phone templates where the
// inputs expect them, the colour rules of the screens, and exactly which
// glyphs the thin font redraws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "NetCreditsScreen.h"
#include "NetEndScreen.h"
#include "NetFormScreen.h"
#include "NetTitleScreen.h"
#include "ThinFont.h"
#include "standard_font_8x16.h"

namespace {

// Columns and rows count from 1, and each row takes 160 bytes, 80 cells of a character byte and an
// attribute byte. Column 3 of row 2 is at 160 + 4 = 164. Nothing checks the range, so a caller
// must stay inside the screen's stored rows.
uint8_t Char(const unsigned char* screen, int column, int row) {
  return screen[(row - 1) * 160 + (column - 1) * 2];
}

// The attribute follows its character, hence the + 1. The low four bits are the foreground and the
// high four the background with the blink bit on top.
uint8_t Attribute(const unsigned char* screen, int column, int row) {
  return screen[(row - 1) * 160 + (column - 1) * 2 + 1];
}

// Takes characters only and does not stop at column 80: a longer length would run on into the next
// row.
std::string Text(const unsigned char* screen, int column, int row, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(Char(screen, column + i, row)));
  return text;
}

// The screens are whole rows of 160 bytes: 23, 14, 13 and 22 of them in this order. Each font is
// 256 glyphs of 16 bytes. The row loops of the later tests rely on these heights.
TEST(MorgavelAssets, SizesAreTheStoredForms) {
  EXPECT_EQ(NetTitleScreen_size, 3680u);
  EXPECT_EQ(NetFormScreen_size, 2240u);
  EXPECT_EQ(NetCreditsScreen_size, 2080u);
  EXPECT_EQ(NetEndScreen_size, 3520u);
  EXPECT_EQ(ThinFont_size, 4096u);
  EXPECT_EQ(standard_font_8x16_size, 4096u);
}

TEST(MorgavelAssets, FormLabelsSitBeforeTheirInputs) {
  struct Label {
    int column, row;
    std::string_view text;
  };
  const Label labels[] = {
      {3, 2, "Handle (If any):"}, {3, 3, "First Name:"},  {3, 4, "Last Name:"}, {3, 5, "Age:"},
      {10, 6, "Voice #:"},        {11, 7, "Data #:"},     {40, 2, "BBS Name:"}, {45, 3, "BBS Number:"},
      {40, 5, "Total Meggage:"},  {40, 6, "Other Nets:"}, {40, 9, "Affils:"},   {40, 12, "Software:"},
  };
  for (const Label& label : labels) {
    SCOPED_TRACE(std::string(label.text));
    EXPECT_EQ(Text(NetFormScreen, label.column, label.row, label.text.size()), label.text);
    // Only the first letter's colour is checked, so the rest of a label may have other attributes.
    EXPECT_EQ(Attribute(NetFormScreen, label.column, label.row), 0x0F) << "first letter white";
  }
}

TEST(MorgavelAssets, FormDotCellsRunDarkToWhite) {
  struct Run {
    int row, first, last;
  };
  // Both ends are inclusive. The inputs for the two phone numbers on the left and for the BBS
  // number are missing here because they hold templates, which have a test of their own.
  const Run runs[] = {
      {2, 19, 37}, {2, 49, 74}, {3, 14, 37}, {4, 13, 37},  {5, 7, 37},   {5, 54, 74},  {6, 52, 74},
      {7, 40, 74}, {8, 40, 74}, {9, 47, 74}, {10, 40, 74}, {11, 40, 74}, {12, 52, 74},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE("row " + std::to_string(run.row) + " from " + std::to_string(run.first));
    for (int column = run.first; column <= run.last; ++column) {
      EXPECT_EQ(Char(NetFormScreen, column, run.row), 0xFA) << "column " << column;
    }
    // The shading is pinned at its two ends only, dark grey first and white last; the steps
    // between them are free.
    EXPECT_EQ(Attribute(NetFormScreen, run.first, run.row), 0x08);
    EXPECT_EQ(Attribute(NetFormScreen, run.last, run.row), 0x0F);
  }
}

TEST(MorgavelAssets, FormPhoneTemplatesAreThirteenCells) {
  const std::string dots3 = "\xFA\xFA\xFA";
  // The cells add up as 1 + 3 + 1 + 3 + 1 + 3 + 1 = 13, the length that the comparison below
  // reads.
  const std::string template_cells = "(" + dots3 + ")" + dots3 + "." + dots3 + "\xFA";
  for (auto [column, row] : {std::pair{18, 6}, {18, 7}, {56, 3}}) {
    EXPECT_EQ(Text(NetFormScreen, column, row, 13), template_cells) << column << "," << row;
  }
}

TEST(MorgavelAssets, FormBoxDividerAndBlankLastRow) {
  // The four corners place the box at columns 2 to 76 of rows 1 to 13, which leaves row 14 outside
  // it.
  EXPECT_EQ(Char(NetFormScreen, 2, 1), 0xDA);
  EXPECT_EQ(Char(NetFormScreen, 76, 1), 0xBF);
  EXPECT_EQ(Char(NetFormScreen, 2, 13), 0xC0);
  EXPECT_EQ(Char(NetFormScreen, 76, 13), 0xD9);
  EXPECT_NE(Text(NetFormScreen, 1, 1, 80).find("Morgavel Application"), std::string::npos);
  EXPECT_EQ(Char(NetFormScreen, 39, 8), 0xB4) << "the row-8 line meets the divider";
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(Char(NetFormScreen, column, 14), ' ');
    // The mask keeps the three background bits. The foreground does not show on a space, and the
    // blink bit is not checked.
    EXPECT_EQ(Attribute(NetFormScreen, column, 14) & 0x70, 0);
  }
}

TEST(MorgavelAssets, TitleIsGreyArtWithItsTagAndFoot) {
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const uint8_t attribute = Attribute(NetTitleScreen, column, row);
      // The shift keeps the blink bit in bg, so the test for 0 or 7 also demands that nothing
      // blinks.
      const int fg = attribute & 0x0F, bg = attribute >> 4;
      EXPECT_TRUE(fg == 0x0F || fg == 0x07 || fg == 0x08) << column << "," << row;
      EXPECT_TRUE(bg == 0 || bg == 7) << column << "," << row;
    }
  }
  for (int column = 33; column <= 48; ++column) {
    EXPECT_EQ(Attribute(NetTitleScreen, column, 1), 0x08) << column;
  }
  // The tag must reach both ends of its 16 columns, because the colour check alone would pass on
  // blanks.
  EXPECT_NE(Char(NetTitleScreen, 33, 1), ' ');
  EXPECT_NE(Char(NetTitleScreen, 48, 1), ' ');
  for (int column = 4; column <= 14; ++column) {
    const uint8_t c = Char(NetTitleScreen, column, 20);
    EXPECT_TRUE(c == 0xDB || c == 0xDC || c == 0xDF) << "foot at column " << column;
  }
}

TEST(MorgavelAssets, CreditsInVerticalBands) {
  // Each limit is the last column of its band, so 10 is still dark grey and 11 is light grey. The
  // loop below stops at column 79 and leaves the colour of column 80 open.
  auto band = [](int column) {
    if (column <= 10) return 0x08;
    if (column <= 25) return 0x07;
    if (column <= 46) return 0x0F;
    if (column <= 59) return 0x07;
    return 0x08;
  };
  std::string all;
  for (int row = 1; row <= 12; ++row) {
    for (int column = 1; column <= 79; ++column) {
      EXPECT_EQ(Attribute(NetCreditsScreen, column, row), band(column)) << column << "," << row;
    }
    EXPECT_EQ(Char(NetCreditsScreen, 1, row), ' ');
    // Rows are joined without a separator, so the searches below find a word on whichever row it
    // stands.
    all += Text(NetCreditsScreen, 1, row, 80);
  }
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(Char(NetCreditsScreen, column, 13), ' ');
  EXPECT_NE(all.find("MORGAVEL.APP"), std::string::npos);
  EXPECT_NE(all.find("ZIP"), std::string::npos);
  EXPECT_NE(all.find("ARJ"), std::string::npos);
  EXPECT_NE(all.find("Thanks...."), std::string::npos);
}

TEST(MorgavelAssets, TitleInitialStandsAloneDownTheLeft) {
  // The tall initial fills columns 4 to 16 of rows 1 to 20, with blank
  // columns on either side of it; the rest of the name lies further right.
  bool top = false, foot = false;
  for (int row = 1; row <= 20; ++row) {
    for (int column = 1; column <= 19; ++column) {
      const bool blank = Char(NetTitleScreen, column, row) == ' ';
      if (column < 4 || column > 16) {
        EXPECT_TRUE(blank) << column << "," << row;
      } else if (!blank) {
        // Records that something is drawn on the first and the last row. Without these flags an
        // entirely blank area would pass.
        top |= row == 1;
        foot |= row == 20;
      }
    }
  }
  EXPECT_TRUE(top && foot);
}

TEST(MorgavelAssets, EndScreenHeadlineNameAndTag) {
  EXPECT_EQ(Text(NetEndScreen, 33, 1, 15), "This has been a");
  for (int column = 33; column <= 47; ++column) EXPECT_EQ(Attribute(NetEndScreen, column, 1), 0x0F);
  // The lettering of rows 3 to 22 is light blue, blue and dark grey, partly
  // on a blue ground.
  int on_blue = 0;
  for (int row = 3; row <= 22; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Blanks are skipped because the colour rule covers only drawn cells. A cell of 0x19 passes
      // as light blue on blue and is counted in on_blue.
      if (Char(NetEndScreen, column, row) == ' ') continue;
      const uint8_t attribute = Attribute(NetEndScreen, column, row);
      const int fg = attribute & 0x0F, bg = attribute >> 4;
      EXPECT_TRUE(fg == 0x09 || fg == 0x01 || fg == 0x08) << column << "," << row;
      EXPECT_TRUE(bg == 0 || bg == 1) << column << "," << row;
      on_blue += bg == 1;
    }
  }
  EXPECT_GT(on_blue, 0);
  // The artist's tag in a small frame at the right of row 11.
  EXPECT_EQ(Char(NetEndScreen, 74, 11), 0xB4);
  EXPECT_EQ(Char(NetEndScreen, 77, 11), 0xC3);
  // Passes when either of the two cells between the frame pieces holds something other than a
  // space.
  EXPECT_NE(Text(NetEndScreen, 75, 11, 2), "  ");
}

TEST(MorgavelAssets, ThinFontRedrawsExactlyItsGlyphs) {
  for (int code = 0; code < 256; ++code) {
    // These 52 codes must match the standard font byte for byte: four single codes and the 48 from
    // 0xB0 to 0xDF. Comparing same with kept works both ways, so a changed glyph in this set
    // fails, and so does an unchanged one among the other 204.
    const bool kept =
        code == 0x00 || code == 0x20 || code == 0xFF || code == 0x5F || (code >= 0xB0 && code <= 0xDF);
    const bool same = std::memcmp(ThinFont + code * 16, standard_font_8x16 + code * 16, 16) == 0;
    EXPECT_EQ(same, kept) << "glyph " << code;
  }
}

}  // namespace
