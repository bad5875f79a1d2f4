// The assets that the build functions make and embed: each arrives in the
// program with the size and bytes its builder wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sample_font.h"
#include "sample_picture.h"
#include "sample_screen.h"

namespace {

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ExpectEmbedded(const char* symbol, const unsigned char* data, std::size_t size) {
  const std::vector<unsigned char> file = FileBytes(std::string(ZOVAR_ASSET_DIR) + "/" + symbol + ".bin");
  EXPECT_EQ(std::vector<unsigned char>(data, data + size), file) << symbol;
}

TEST(EmbeddedAssets, AreTheBuiltFiles) {
  ASSERT_EQ(sample_screen_size, 2u * 160u);
  EXPECT_EQ(sample_screen[0], 0xB0);        // light shade
  EXPECT_EQ(sample_screen[1], 0x18);        // grey on blue
  EXPECT_EQ(sample_screen[160 + 1], 0x9E);  // yellow on blinking blue
  ExpectEmbedded("sample_screen", sample_screen, sample_screen_size);

  ASSERT_EQ(sample_font_size, 4096u);
  EXPECT_EQ(sample_font[16 * 'Z' + 1], 0xFE);
  ExpectEmbedded("sample_font", sample_font, sample_font_size);

  ASSERT_EQ(sample_picture_size, 1000u);
  EXPECT_EQ(sample_picture[0], 10);
  EXPECT_EQ(sample_picture[sample_picture_size - 769], 12);
  ExpectEmbedded("sample_picture", sample_picture, sample_picture_size);
}

}  // namespace
