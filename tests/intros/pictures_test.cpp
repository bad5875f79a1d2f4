// The two stored intro pictures: every property of their PCX form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "intro_picture_musintro.h"
#include "intro_picture_picintro.h"

namespace {

struct StoredPicture {
  const char* name;
  const unsigned char* data;
  size_t size;
  size_t expected_size;
};

const StoredPicture kPictures[] = {
    {"picintro", intro_picture_picintro, intro_picture_picintro_size, 47291},
    {"musintro", intro_picture_musintro, intro_picture_musintro_size, 28391},
};

int Word(const unsigned char* data, int offset) { return data[offset] | (data[offset + 1] << 8); }

TEST(IntroPictures, HaveTheirExactSizeAndHeader) {
  for (const StoredPicture& p : kPictures) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.size, p.expected_size);
    EXPECT_EQ(p.data[0], 10);  // ZSoft
    EXPECT_EQ(p.data[1], 5);   // version with a 256-colour palette
    EXPECT_EQ(p.data[2], 1);   // run-length encoded
    EXPECT_EQ(p.data[3], 8);   // bits per pixel
    EXPECT_EQ(Word(p.data, 4), 0);
    EXPECT_EQ(Word(p.data, 6), 0);
    EXPECT_EQ(Word(p.data, 8), 319);
    EXPECT_EQ(Word(p.data, 10), 199);
    EXPECT_EQ(p.data[65], 1);  // planes
    EXPECT_EQ(Word(p.data, 66), 320);
    EXPECT_EQ(Word(p.data, 68), 1);  // palette type
  }
}

// The run-length data decodes to exactly 200 lines of 320 bytes, no run
// crosses a line end, and the data ends right at the marker 12 that
// stands before the 768-byte palette at the end of the file.
TEST(IntroPictures, RunsStayWithinLinesAndEndAtThePalette) {
  for (const StoredPicture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const size_t palette_marker = p.size - 769;
    size_t at = 128;
    for (int line = 0; line < 200; ++line) {
      int x = 0;
      while (x < 320) {
        ASSERT_LT(at, palette_marker) << "line " << line;
        const unsigned char b = p.data[at++];
        int count = 1;
        if (b >= 0xC0) {
          count = b & 0x3F;
          ASSERT_LT(at, palette_marker);
          ++at;
        }
        x += count;
        ASSERT_LE(x, 320) << "a run crosses the end of line " << line;
      }
    }
    EXPECT_EQ(at, palette_marker);
    EXPECT_EQ(p.data[palette_marker], 12);
  }
}

}  // namespace
