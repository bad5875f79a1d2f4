// The PCX loader run inside a headless machine: its checks and stops, the
// run-length decoding across line ends, clipping to the screen, and
// headers that would take a careless loader outside its memory.
#include "pcx_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "machine.h"
#include "pcx_builder.h"
#include "testing.h"

namespace {

// Shows the picture in mode 13h and returns the exit status.  The bytes
// live in a vector of exactly their size, so the sanitizer build catches
// any read past the picture.  The console's attribute and cursor are moved
// first, for the loader's message to put them back.
int Show(const std::vector<uint8_t>& bytes) {
  return RunTestProgram({}, [&] {
    SetTextAttribute(0x1E);
    MoveCursor(20, 10);
    SetVideoMode(0x13);
    PcxData = bytes.data();
    PcxSize = static_cast<uint16_t>(bytes.size());
    ShowPcx();
  });
}

std::string TextRow(int row) {
  std::string text;
  const uint8_t* cells = CurrentVideo().text + (row - 1) * 160;
  for (int column = 0; column < 80; ++column) text += static_cast<char>(cells[column * 2]);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<uint8_t> ScreenRow(int y, int count = 320) {
  const uint8_t* pixels = CurrentVideo().pixels + y * 320;
  return std::vector<uint8_t>(pixels, pixels + count);
}

bool ScreenBlank() {
  const uint8_t* pixels = CurrentVideo().pixels;
  return std::all_of(pixels, pixels + 64000, [](uint8_t p) { return p == 0; });
}

// Lines of one value each, the value of line y being y % 191 + 1.
std::vector<uint8_t> NumberedLines(int lines, int bytes_per_line) {
  std::vector<uint8_t> data;
  for (int y = 0; y < lines; ++y)
    AppendRle(data, std::vector<uint8_t>(bytes_per_line, static_cast<uint8_t>(y % 191 + 1)));
  return data;
}

const char kNotPcx[] = "This Is Not A Valid PCX Image File.";
const char kMessedUp[] = "The GFX file is messed up... Please contact (DaX)";

struct HeaderCase {
  const char* name;
  uint8_t manufacturer, encoding, planes, bits_per_pixel;
  const char* message;
};

TEST(PcxLoader, HeaderChecksInTheirOrder) {
  const HeaderCase cases[] = {
      {"wrong manufacturer", 11, 1, 1, 8, kNotPcx},
      {"wrong encoding", 10, 0, 1, 8, kNotPcx},
      {"wrong manufacturer and 4 planes", 0, 1, 4, 1, kNotPcx},
      {"3 planes", 10, 1, 3, 8, kMessedUp},
      {"4 planes of 1 bit", 10, 1, 4, 1, kMessedUp},
      {"1 bit per pixel", 10, 1, 1, 1, kMessedUp},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PcxPicture picture;
    picture.manufacturer = c.manufacturer;
    picture.encoding = c.encoding;
    picture.planes = c.planes;
    picture.bits_per_pixel = c.bits_per_pixel;
    picture.data = NumberedLines(200, 320);
    EXPECT_EQ(Show(BuildPcx(picture)), 0);
    EXPECT_EQ(CurrentVideo().mode, 3);
    EXPECT_EQ(TextRow(1), "ERROR");
    EXPECT_EQ(TextRow(2), c.message);
    EXPECT_EQ(TextRow(3), "");
    EXPECT_EQ(CurrentVideo().text[1], StartupAttribute());
    EXPECT_EQ(CurrentVideo().cursor_row, 2);
    EXPECT_EQ(CurrentVideo().cursor_column, 0);
  }
}

TEST(PcxLoader, PictureShorterThanItsHeaderIsRejected) {
  std::vector<uint8_t> bytes = {10, 5, 1, 8};
  EXPECT_EQ(Show(bytes), 0);
  EXPECT_EQ(TextRow(2), kMessedUp);  // the missing planes byte reads as 0
  EXPECT_EQ(Show({}), 0);
  EXPECT_EQ(TextRow(2), kNotPcx);
}

TEST(PcxLoader, ShortVersion5PictureIsAnArithmeticOverflow) {
  PcxPicture picture;
  picture.palette_block = false;
  picture.data.assign(500, 0);
  EXPECT_EQ(Show(BuildPcx(picture)), 215);
}

TEST(PcxLoader, MissingPaletteMarkerEndsSilently) {
  PcxPicture picture;
  picture.data = NumberedLines(200, 320);
  picture.marker = 11;
  EXPECT_EQ(Show(BuildPcx(picture)), 0);
  EXPECT_EQ(CurrentVideo().mode, 0x13);
  EXPECT_TRUE(ScreenBlank());
}

TEST(PcxLoader, FullScreenPictureFillsEveryPixel) {
  PcxPicture picture;
  picture.data = NumberedLines(200, 320);
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  for (int y : {0, 1, 100, 199}) EXPECT_EQ(ScreenRow(y), std::vector<uint8_t>(320, y % 191 + 1)) << y;
}

TEST(PcxLoader, RunsCrossLineEnds) {
  PcxPicture picture;
  picture.xmax = 7;
  picture.ymax = 2;
  picture.bytes_per_line = 8;
  // Line 0: three bytes, then a run of 12 that fills its last 5 bytes and
  // the first 7 of line 1; line 1 ends with one byte.  Line 2 begins with
  // a run of 0 (nothing written, its value byte taken) and two runs of 4.
  picture.data = {1, 2, 3, 0xCC, 0x55, 9, 0xC0, 0x77, 0xC4, 6, 0xC4, 7};
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  EXPECT_EQ(ScreenRow(0, 8), (std::vector<uint8_t>{1, 2, 3, 0x55, 0x55, 0x55, 0x55, 0x55}));
  EXPECT_EQ(ScreenRow(1, 8), (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 9}));
  EXPECT_EQ(ScreenRow(2, 8), (std::vector<uint8_t>{6, 6, 6, 6, 7, 7, 7, 7}));
  EXPECT_EQ(ScreenRow(0)[8], 0);
}

TEST(PcxLoader, CarryDoesNotOutliveTheCall) {
  // The first picture's single line ends inside a run that overshoots by
  // 62 bytes; the second picture must start its own first line afresh.
  PcxPicture first;
  first.xmax = 0;
  first.ymax = 0;
  first.bytes_per_line = 1;
  first.data = {0xFF, 0x44};
  PcxPicture second = first;
  second.data = {0x21};
  const std::vector<uint8_t> a = BuildPcx(first), b = BuildPcx(second);
  int status = RunTestProgram({}, [&] {
    SetVideoMode(0x13);
    PcxData = a.data();
    PcxSize = static_cast<uint16_t>(a.size());
    ShowPcx();
    PcxData = b.data();
    PcxSize = static_cast<uint16_t>(b.size());
    ShowPcx();
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ScreenRow(0, 1)[0], 0x21);
}

TEST(PcxLoader, ClipsToTheScreen) {
  struct Case {
    const char* name;
    uint16_t ymin, ymax, width;
    int first_drawn, last_drawn;  // screen rows expected to hold lines
  };
  const Case cases[] = {
      {"300 rows", 0, 299, 320, 0, 199},
      {"400 wide", 0, 9, 400, 0, 9},
      {"starting at row 150", 150, 400, 320, 150, 199},
      {"below the screen", 250, 260, 320, -1, -1},
      {"at the end of the coordinates", 65500, 65535, 320, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcxPicture picture;
    picture.ymin = c.ymin;
    picture.ymax = c.ymax;
    picture.xmax = c.width - 1;
    picture.bytes_per_line = c.width;
    // Each line: its number in the first 320 bytes, 0xEE beyond them.
    int lines = c.ymax - c.ymin + 1;
    for (int y = 0; y < lines; ++y) {
      std::vector<uint8_t> line(c.width, 0xEE);
      std::fill(line.begin(), line.begin() + 320, static_cast<uint8_t>(y % 191 + 1));
      AppendRle(picture.data, line);
    }
    ASSERT_EQ(Show(BuildPcx(picture)), 0);
    for (int y = 0; y < 200; ++y) {
      bool drawn = y >= c.first_drawn && y <= c.last_drawn && c.first_drawn >= 0;
      uint8_t expected = drawn ? static_cast<uint8_t>((y - c.ymin) % 191 + 1) : 0;
      ASSERT_EQ(ScreenRow(y), std::vector<uint8_t>(320, expected)) << "row " << y;
    }
  }
}

TEST(PcxLoader, HugeBytesPerLineStaysInTheLineBuffer) {
  // 65535 bytes per line, the last run starting at the line's last byte
  // and running 62 bytes past it; the next line takes that surplus.
  PcxPicture picture;
  picture.xmax = 65534;
  picture.ymax = 1;
  picture.bytes_per_line = 65535;
  for (int i = 0; i < 1040; ++i) picture.data.insert(picture.data.end(), {0xFF, 0x10});
  picture.data.insert(picture.data.end(), 14, 0x11);
  picture.data.insert(picture.data.end(), {0xFF, 0x12});
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  EXPECT_EQ(ScreenRow(0), std::vector<uint8_t>(320, 0x10));
  // Line 1: 62 bytes of the carried run, then the palette block read as
  // pixels (marker 12, then the grey ramp's 0 0 0 1 1 1 ...).
  std::vector<uint8_t> row1 = ScreenRow(1, 66);
  EXPECT_EQ(std::vector<uint8_t>(row1.begin(), row1.begin() + 62), std::vector<uint8_t>(62, 0x12));
  EXPECT_EQ(std::vector<uint8_t>(row1.begin() + 62, row1.end()), (std::vector<uint8_t>{12, 0, 0, 0}));
}

TEST(PcxLoader, TruncatedDataReadsAsZeros) {
  PcxPicture picture;
  picture.version = 3;
  picture.palette_block = false;
  picture.data = {0xC5, 0x30, 0x31};
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  std::vector<uint8_t> expected(320, 0);
  std::fill(expected.begin(), expected.begin() + 5, 0x30);
  expected[5] = 0x31;
  EXPECT_EQ(ScreenRow(0), expected);
  EXPECT_EQ(ScreenRow(199), std::vector<uint8_t>(320, 0));
}

TEST(PcxLoader, ShortVersion5DataReadsThePaletteBlockAsPixels) {
  PcxPicture picture;
  picture.ymax = 0;
  for (int i = 0; i < 768; ++i) picture.palette.push_back(static_cast<uint8_t>(i % 150));
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  std::vector<uint8_t> expected = {12};
  expected.insert(expected.end(), picture.palette.begin(), picture.palette.begin() + 319);
  EXPECT_EQ(ScreenRow(0), expected);
}

TEST(PcxLoader, InvertedWindowDrawsNothing) {
  PcxPicture picture;
  picture.xmin = 10;
  picture.xmax = 5;
  picture.data = NumberedLines(200, 320);
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  EXPECT_TRUE(ScreenBlank());
}

TEST(PcxLoader, Version3LeavesThePaletteAlone) {
  PcxPicture picture;
  picture.version = 3;
  picture.palette_block = false;
  picture.data = NumberedLines(200, 320);
  const std::vector<uint8_t> bytes = BuildPcx(picture);
  std::vector<uint8_t> before(768);
  int status = RunTestProgram({}, [&] {
    SetVideoMode(0x13);
    PortWrite(0x3C8, 200);
    for (uint8_t v : {1, 2, 3}) PortWrite(0x3C9, v);
    std::memcpy(before.data(), CurrentVideo().dac, 768);
    PcxData = bytes.data();
    PcxSize = static_cast<uint16_t>(bytes.size());
    ShowPcx();
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::vector<uint8_t>(CurrentVideo().dac, CurrentVideo().dac + 768), before);
  EXPECT_EQ(ScreenRow(5), std::vector<uint8_t>(320, 6));
}

TEST(PcxLoader, Version5SetsAllRegisters) {
  PcxPicture picture;
  picture.data = NumberedLines(200, 320);
  for (int i = 0; i < 256; ++i)
    picture.palette.insert(picture.palette.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i),
                                                   static_cast<uint8_t>(i ^ 0xA5)});
  ASSERT_EQ(Show(BuildPcx(picture)), 0);
  const uint8_t* dac = CurrentVideo().dac;
  for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], picture.palette[i] >> 2) << "value " << i;
  EXPECT_EQ(dac[765], 0);
  EXPECT_EQ(dac[766], 63);
}

TEST(PcxLoader, CopyBytesHandlesOddCounts) {
  const uint8_t source[5] = {1, 2, 3, 4, 5};
  for (uint16_t count = 0; count <= 5; ++count) {
    uint8_t target[6] = {9, 9, 9, 9, 9, 9};
    CopyBytes(source, target, count);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(target[i], i < count ? source[i] : 9) << count << ":" << i;
  }
}

}  // namespace
