// The tall picture against hand-made adapter states: decoded, it holds the
// dots the renderer draws for each row, in the fewest bits a dot its
// colours allow, and the trim leaves out exactly the blank rows at the end.
#include <png.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapter_state.h"
#include "tall_picture.h"
#include "vga_render.h"

namespace {

using Cells = std::vector<uint8_t>;

// A row of 80 cells of `code` in `attribute`.
Cells Row(uint8_t code, uint8_t attribute) {
  Cells row(kTextRowBytes);
  for (int i = 0; i < kTextColumns; ++i) row[i * 2] = code, row[i * 2 + 1] = attribute;
  return row;
}

// The dots are kept as RGB whatever the file's depth, so pictures of different depths compare
// alike. The zeros remain when the file is too short to hold a header.
struct Picture {
  int depth = 0;  // from the header
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The picture WriteTallPicture writes, decoded by libpng.
Picture Written(const VideoState& video, const std::vector<Cells>& kept, bool trim,
                size_t whole_limit = kTallWholeBytes) {
  FILE* file = std::tmpfile();
  // The checks here are EXPECT and not ASSERT because a fatal assertion can only be used in a
  // function that returns void.
  EXPECT_NE(file, nullptr);
  // The row source refers to the caller's rows without copying them, so they must stay unchanged
  // until WriteTallPicture returns.
  const TallRows rows{kept.size(), [&](size_t i) { return kept[i].data(); }};
  std::string error;
  EXPECT_TRUE(WriteTallPicture(file, video, rows, trim, error, whole_limit)) << error;
  // The file position after writing is taken as the length, which relies on the writer leaving the
  // file at its end.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
  std::rewind(file);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  Picture p;
  // A PNG opens with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes together. Stopping
  // here keeps the read of byte 24 inside the buffer.
  if (bytes.size() < 33) return p;
  // Signature 8, chunk length and type 8, width 4 and height 4 put the depth at byte 24. It is
  // read by hand because the decode below widens the samples to 8 bits.
  p.depth = bytes[24];  // the IHDR's bit depth
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) << image.message;
  image.format = PNG_FORMAT_RGB;
  p.width = image.width;
  p.height = image.height;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) << image.message;
  return p;
}

// The picture as the writer drew it before it chose its palette: every
// row's lines from the renderer's dots in the 16 attribute colours, and
// black below the screen's rows, `rows` rows of them in all (the kept
// rows first).
std::vector<uint8_t> Expected(const VideoState& video, const std::vector<Cells>& kept, size_t rows,
                              bool black_lines) {
  uint8_t colours[16][3];
  TextPalette(video, colours);
  const int cell_height = TextCellHeight(video);
  std::vector<uint8_t> rgb;
  std::array<uint8_t, kTextFrameWidth> dots{};
  for (size_t r = 0; r < rows; ++r) {
    const bool on_screen = r >= kept.size();
    // For a kept row the subtraction wraps and the result means nothing, so it is used only where
    // on_screen is true. With 3 kept rows, r = 5 is screen row 2.
    const int screen_row = static_cast<int>(r - kept.size());
    const uint8_t* cells = on_screen ? video.text + screen_row * kTextRowBytes : kept[r].data();
    for (int l = 0; l < cell_height; ++l) {
      // Kept rows get -1, no cursor. The fixed true is the blink phase: the picture shows blinking
      // text and the cursor as they are in the on phase.
      const int cursor = on_screen ? CursorColumnOnLine(video, true, screen_row, l) : -1;
      RenderTextLineIndexed(video, cells, l, true, cursor, dots.data());
      for (const uint8_t dot : dots) rgb.insert(rgb.end(), colours[dot], colours[dot] + 3);
    }
  }
  if (black_lines) {
    // 24 rows of 16 lines leave 400 - 384 = 16 lines to fill; 25 rows of 16 or 50 of 8 leave none,
    // and the resize then adds nothing.
    const int lines = kTextFrameHeight - TextRowsShown(video) * cell_height;
    rgb.resize(rgb.size() + static_cast<size_t>(kTextFrameWidth) * lines * 3, 0);
  }
  return rgb;
}

void Letter(AdapterState& a, uint8_t code) {
  a.Glyph(code, 3, 0x81);
  a.Glyph(code, 4, 0x7E);
}

TEST(TallPictureTest, HoldsTheRenderersDotsInTheFewestBitsTheColoursShownAllow) {
  const struct {
    const char* name;
    std::function<void(AdapterState&, std::vector<Cells>&)> setup;
    // Indexed PNG holds 2 colours in 1 bit, 4 in 2, 16 in 4 and more in 8. The count is of colours
    // that reach a dot, the blank cells' colour 0 included.
    int depth;
  } cases[] = {
      {"only the background, colour 0", [](AdapterState&, std::vector<Cells>&) {}, 1},
      {"a letter in grey",
       [](AdapterState& a, std::vector<Cells>&) { Letter(a, 'A'), a.Put(5, 3, 'A', 0x07); }, 1},
      {"a letter on blue: four colours",
       [](AdapterState& a, std::vector<Cells>&) {
         // Grey on black gives colours 7 and 0, and 0x1E adds 14 and 1: four colours, the most
         // that 2 bits can hold.
         Letter(a, 'A');
         a.Put(5, 3, 'A', 0x07);
         a.Put(6, 3, 'A', 0x1E);
       },
       2},
      {"a fifth colour",
       [](AdapterState& a, std::vector<Cells>&) {
         Letter(a, 'A');
         a.Put(5, 3, 'A', 0x07);
         a.Put(6, 3, 'A', 0x1E);
         // A space still shows its background, so colour 2 becomes the fifth and pushes the depth
         // to 4.
         a.Put(7, 3, ' ', 0x20);
       },
       4},
      {"two colours through one DAC entry count once",
       [](AdapterState& a, std::vector<Cells>&) {
         Letter(a, 'A');
         // Colours 3 and 5 now look the same. With 0, 1 and 7 that makes four different colours;
         // counted by attribute number there would be five, and the depth would be 4.
         a.palette[5] = a.palette[3];
         a.Put(5, 3, 'A', 0x03);
         a.Put(6, 3, 'A', 0x05);
         a.Put(7, 3, 'A', 0x17);
       },
       2},
      {"all sixteen, blinking ones too",
       [](AdapterState& a, std::vector<Cells>&) {
         Letter(a, 'A');
         // The foreground runs through all sixteen colours with bit 7 set for blinking. Eight of
         // the colours appear only as foreground, so leaving out blinking text would lose them.
         for (int c = 0; c < 16; ++c) a.Put(c, 2, 'A', static_cast<uint8_t>(0x80 | ((c % 8) << 4) | c));
       },
       4},
      {"sixteen and the black lines below 24 rows",
       [](AdapterState& a, std::vector<Cells>&) {
         Letter(a, 'A');
         a.video.rows = 24;
         // The mask clears bit 7, so c = 9 gives 0x19 and does not blink. The black of the 16
         // lines below is a seventeenth colour here, one too many for 4 bits.
         for (int c = 0; c < 16; ++c) a.Put(c, 2, 'A', static_cast<uint8_t>(((c << 4) & 0x70) | c));
       },
       8},
      {"the black lines share colour 0 when it is black",
       [](AdapterState& a, std::vector<Cells>&) {
         Letter(a, 'A');
         a.video.rows = 24;
         // With DAC entry 0 black, the lines below need no colour of their own and the count falls
         // back to sixteen.
         a.dac[0] = a.dac[1] = a.dac[2] = 0;
         for (int c = 0; c < 16; ++c) a.Put(c, 2, 'A', static_cast<uint8_t>(((c << 4) & 0x70) | c));
       },
       4},
      {"a full line-drawing glyph hides its background",
       [](AdapterState& a, std::vector<Cells>&) {
         // 0xDB is in the range 0xC0 to 0xDF, so its ninth dot repeats the eighth and all nine are
         // foreground. Background 1 reaches no dot, which leaves colours 0 and 14.
         for (int l = 0; l < 16; ++l) a.Glyph(0xDB, l, 0xFF);
         a.Put(9, 9, 0xDB, 0x1E);
       },
       1},
      {"a full glyph of any other kind shows its background in the ninth dot",
       [](AdapterState& a, std::vector<Cells>&) {
         // 0xB0 is outside that range, so its ninth dot stays background 1 and makes a third
         // colour.
         for (int l = 0; l < 16; ++l) a.Glyph(0xB0, l, 0xFF);
         a.Put(9, 9, 0xB0, 0x1E);
       },
       2},
      {"the cursor shows its cell's foreground",
       [](AdapterState& a, std::vector<Cells>&) {
         a.video.cursor_start = 13;
         a.video.cursor_end = 15;
         a.video.cursor_row = 20;
         a.video.cursor_column = 79;
         a.Put(79, 20, ' ', 0x0C);
       },
       1},
      {"a row like the one above but for the cursor",
       [](AdapterState& a, std::vector<Cells>&) {
         Letter(a, 'A');
         a.video.cursor_start = 13;
         a.video.cursor_end = 15;
         a.video.cursor_row = 11;
         a.video.cursor_column = 3;
         a.Put(3, 10, 'A', 0x1E);
         a.Put(3, 11, 'A', 0x1E);
       },
       2},
      {"a shade repeating every other line beside a letter and a shade that does not",
       [](AdapterState& a, std::vector<Cells>& kept) {
         Letter(a, 'A');
         for (int l = 0; l < 16; ++l) a.Glyph(0xB1, l, (l & 1) ? 0xAA : 0x55);
         for (int l = 0; l < 16; ++l) a.Glyph(0xB2, l, (l % 3) ? 0xDD : 0x77);
         Cells shades = Row(0xB1, 0x1E);
         Cells mixed = shades;
         mixed[40 * 2] = 'A';
         mixed[60 * 2] = 0xB2;
         kept = {shades, mixed, mixed, shades};
         a.Put(0, 0, 0xB1, 0x1E);
       },
       2},
      {"kept rows bring their own colours",
       [](AdapterState& a, std::vector<Cells>& kept) {
         Letter(a, 'k');
         // The kept rows bring colours 1, 14, 4 and 15 to the screen's 0 and 7. Six colours need 4
         // bits, though the screen alone would need 1.
         kept = {Row('k', 0x1E), Row(' ', 0x07), Row('k', 0x4F)};
         a.Put(0, 0, 'k', 0x07);
       },
       4},
      {"kept rows enough for many bands compressed side by side",
       [](AdapterState& a, std::vector<Cells>& kept) {
         Letter(a, 'A');
         // 1500 rows make 24000 lines above the screen. Start column, spacing and colours follow
         // different remainders of r, so neighbouring rows differ and a band out of place shows up
         // in the comparison.
         for (int r = 0; r < 1500; ++r) {
           Cells row = Row(' ', 0x07);
           for (int c = r % 7; c < kTextColumns; c += 3 + r % 5) {
             row[c * 2] = 'A';
             row[c * 2 + 1] = static_cast<uint8_t>(0x10 * (r % 8) + (c + r) % 16);
           }
           kept.push_back(row);
         }
       },
       4},
      {"80x50",
       [](AdapterState& a, std::vector<Cells>& kept) {
         Letter(a, 'A');
         a.video.rows = 50;
         a.video.char_height = 8;
         a.Put(3, 49, 'A', 0x1E);
         kept = {Row('A', 0x07)};
       },
       2},
  };
  for (const auto& c : cases) {
    AdapterState a;
    std::vector<Cells> kept;
    c.setup(a, kept);
    const size_t rows = kept.size() + static_cast<size_t>(TextRowsShown(a.video));
    const Picture p = Written(a.video, kept, false);
    EXPECT_EQ(p.depth, c.depth) << c.name;
    EXPECT_EQ(p.width, 720u) << c.name;
    // The screen part is 400 lines high even with 24 rows, because the black lines fill it up.
    EXPECT_EQ(p.height, kept.size() * TextCellHeight(a.video) + 400) << c.name;
    EXPECT_TRUE(p.rgb == Expected(a.video, kept, rows, true)) << c.name;
  }
}

TEST(TallPictureTest, ABlankRowIsBlackInEveryDotTheCursorAside) {
  const struct {
    const char* name;
    uint8_t code, attribute;
    bool blank;
  } cases[] = {
      {"spaces on black", ' ', 0x07, true},
      {"NULs on black", 0x00, 0x0F, true},
      {"an empty glyph in any colour on black", 0xFF, 0x0E, true},
      {"a glyph in black on black", 'A', 0x00, true},
      {"a glyph in grey drawn in black by the DAC", 'A', 0x08, true},
      {"a glyph", 'A', 0x07, false},
      {"a blinking glyph, which the picture shows", 'A', 0x87, false},
      {"spaces on blue", ' ', 0x17, false},
      {"a full line-drawing glyph in black on blue", 0xDB, 0x10, true},
      {"a full shade glyph in black on blue: its ninth dot is blue", 0xB0, 0x10, false},
  };
  for (const auto& c : cases) {
    AdapterState a;
    // Blank means black after the DAC and not colour 0 by number, so entry 0 has to be made black
    // before any row can count as blank.
    a.dac[0] = a.dac[1] = a.dac[2] = 0;
    // Colour 8 is DAC entry 56.
    a.dac[56 * 3] = a.dac[56 * 3 + 1] = a.dac[56 * 3 + 2] = 0;
    Letter(a, 'A');
    for (int l = 0; l < 16; ++l) a.Glyph(0xDB, l, 0xFF), a.Glyph(0xB0, l, 0xFF);
    // The other 79 cells are blank, so the cell at column 40 alone decides the answer.
    Cells row = Row(' ', 0x07);
    row[40 * 2] = c.code;
    row[40 * 2 + 1] = c.attribute;
    // The function receives only the cells and no row number, so it cannot take the cursor into
    // account.
    EXPECT_EQ(TallRowIsBlank(a.video, row.data()), c.blank) << c.name;
  }
}

TEST(TallPictureTest, TheTrimEndsThePictureWithTheLastRowDrawnOn) {
  const struct {
    const char* name;
    std::function<void(AdapterState&, std::vector<Cells>&)> setup;
    size_t rows;  // the rows the trimmed picture keeps, the kept ones counted
  } cases[] = {
      {"a five-row file", [](AdapterState& a, std::vector<Cells>&) { a.Put(10, 4, 'A', 0x07); }, 5},
      {"the cursor on a blank row below does not count",
       [](AdapterState& a, std::vector<Cells>&) {
         a.Put(10, 4, 'A', 0x07);
         // The cursor is on row 6, below the last drawn row 4. Counting it would give 7 rows.
         a.video.cursor_start = 14;
         a.video.cursor_end = 15;
         a.video.cursor_row = 6;
       },
       5},
      {"the cursor on the last row drawn on is drawn",
       [](AdapterState& a, std::vector<Cells>&) {
         a.Put(10, 4, 'A', 0x07);
         a.video.cursor_start = 14;
         a.video.cursor_end = 15;
         a.video.cursor_row = 4;
         a.video.cursor_column = 11;
       },
       5},
      {"blank rows between drawn ones stay",
       [](AdapterState& a, std::vector<Cells>&) {
         a.Put(0, 0, 'A', 0x07);
         a.Put(79, 17, 'A', 0x07);
       },
       18},
      {"a background colour is drawing", [](AdapterState& a, std::vector<Cells>&) { a.Put(0, 9, ' ', 0x40); },
       10},
      {"the last screen row drawn on", [](AdapterState& a, std::vector<Cells>&) { a.Put(0, 24, 'A', 0x07); },
       25},
      {"a blank screen below kept rows",
       [](AdapterState&, std::vector<Cells>& kept) {
         // The blank screen goes first and then the blank third kept row, so the trim can reach
         // past the screen into the kept rows.
         kept = {Row('A', 0x07), Row('A', 0x07), Row(' ', 0x07)};
       },
       2},
      {"nothing drawn: one row", [](AdapterState&, std::vector<Cells>&) {}, 1},
      {"nothing drawn in the kept rows either: one row",
       [](AdapterState&, std::vector<Cells>& kept) {
         // The picture keeps one row even when all are blank, so its height is never zero.
         kept = {Row(' ', 0x07), Row(0, 0)};
       },
       1},
      {"80x50",
       [](AdapterState& a, std::vector<Cells>& kept) {
         a.video.rows = 50;
         a.video.char_height = 8;
         // One kept row plus screen rows 0 to 30 make 32. The blank kept row stays because it lies
         // above a drawn one.
         a.Put(0, 30, 'A', 0x07);
         kept = {Row(' ', 0x07)};
       },
       32},
      {"the black lines below 24 rows go with the blank rows",
       [](AdapterState& a, std::vector<Cells>&) {
         a.video.rows = 24;
         a.Put(0, 23, 'A', 0x07);
       },
       24},
  };
  for (const auto& c : cases) {
    AdapterState a;
    a.dac[0] = a.dac[1] = a.dac[2] = 0;
    Letter(a, 'A');
    std::vector<Cells> kept;
    c.setup(a, kept);
    const Picture p = Written(a.video, kept, true);
    EXPECT_EQ(p.height, c.rows * TextCellHeight(a.video)) << c.name;
    // Expected draws only the first c.rows rows and adds no black lines, so this also checks that
    // the trim removes rows from the end and not from the top.
    EXPECT_TRUE(p.rgb == Expected(a.video, kept, c.rows, false)) << c.name;
    // Untrimmed, the same state keeps every row and the lines below them.
    const Picture whole = Written(a.video, kept, false);
    EXPECT_EQ(whole.height, kept.size() * TextCellHeight(a.video) + 400) << c.name;
  }
}

// A picture compressed whole and one compressed in bands as it is drawn
// hold the same dots, on either side of the limit between the two and far
// from it, for pictures of one band and of several.
TEST(TallPictureTest, CompressedWholeOrInBandsThePictureHoldsTheSameDots) {
  const struct {
    const char* name;
    size_t kept_rows;
  } cases[] = {{"the screen alone", 0}, {"kept rows of several bands", 120}};
  for (const auto& c : cases) {
    AdapterState a;
    Letter(a, 'A');
    a.Glyph(0xB1, 0, 0xAA);
    a.Put(10, 20, 0xB1, 0x4E);
    std::vector<Cells> kept;
    for (size_t r = 0; r < c.kept_rows; ++r) {
      // r stays below 128 and 0x35 has no bit 7, so none of these cells blink. Two rows in three
      // are the shade and the rest the letter.
      Cells row = Row(r % 3 ? 0xB1 : 'A', static_cast<uint8_t>(r % 128));
      for (int col = static_cast<int>(r % 11); col < kTextColumns; col += 7) row[col * 2 + 1] ^= 0x35;
      kept.push_back(row);
    }
    const size_t rows = kept.size() + static_cast<size_t>(TextRowsShown(a.video));
    const std::vector<uint8_t> expected = Expected(a.video, kept, rows, true);
    // This first picture gives the height and depth needed to work out the limits below.
    const Picture probe = Written(a.video, kept, false);
    // The size before compression: each line is one filter byte plus its packed dots. The screen
    // alone shows three colours at 2 bits, so a line is 1 + 180 bytes and 400 lines are 72400.
    const size_t bytes = probe.height * (1 + size_t{720} * probe.depth / 8);
    // The three middle limits sit right around the picture's own size, where an off-by-one in the
    // choice would show; 0 is below the size of any picture.
    for (const size_t limit : {size_t{0}, bytes - 1, bytes, bytes + 1, kTallWholeBytes}) {
      const Picture p = Written(a.video, kept, false, limit);
      EXPECT_EQ(p.height, probe.height) << c.name << ", limit " << limit;
      EXPECT_TRUE(p.rgb == expected) << c.name << ", limit " << limit;
    }
  }
}

}  // namespace
