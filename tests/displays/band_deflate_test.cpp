// One zlib stream compressed in bands: whatever the stream's length, what
// zlib inflates from the joined bands is the stream (its Adler-32 checked),
// and a write that fails stops it.
#include "band_deflate.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Bytes that mostly repeat those 20,000 before, so that a band compresses
// well only with the window its dictionary gives it.
std::vector<uint8_t> Stream(size_t size) {
  constexpr size_t kDistance = 20000;
  std::vector<uint8_t> bytes(size);
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    bytes[i] =
        i >= kDistance && (state >> 16) % 16 != 0 ? bytes[i - kDistance] : static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

std::vector<uint8_t> Inflated(const std::vector<uint8_t>& compressed, size_t expected, int& result) {
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<uint8_t*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  result = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Nothing after the stream's end.
  if (z.avail_in != 0) result = Z_DATA_ERROR;
  inflateEnd(&z);
  return out;
}

TEST(BandDeflateTest, TheJoinedBandsInflateToTheStream) {
  constexpr size_t kBand = BandDeflate::kBandBytes;
  const struct {
    const char* name;
    size_t size;
    size_t piece;  // bytes handed over at a time
  } cases[] = {
      {"empty", 0, 1},
      {"one byte", 1, 1},
      {"less than a band", kBand - 1, 361},
      {"exactly a band", kBand, 4096},
      {"a band and a byte", kBand + 1, 361},
      {"many bands, more than are compressed at once", 13 * kBand + 1000, 361},
      {"many bands in one piece", 5 * kBand, 5 * kBand},
      {"a piece smaller than the window after a band", kBand + 100, kBand},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> stream = Stream(c.size);
    std::vector<uint8_t> compressed;
    BandDeflate deflate(8, [&](const uint8_t* data, size_t size) {
      compressed.insert(compressed.end(), data, data + size);
      return true;
    });
    for (size_t at = 0; at < stream.size(); at += c.piece) {
      const size_t size = std::min(c.piece, stream.size() - at);
      ASSERT_TRUE(deflate.Add(stream.data() + at, size)) << c.name;
    }
    ASSERT_TRUE(deflate.Finish()) << c.name;
    int result = 0;
    const std::vector<uint8_t> back = Inflated(compressed, stream.size(), result);
    EXPECT_EQ(result, Z_STREAM_END) << c.name;
    EXPECT_TRUE(back == stream) << c.name;
    // The bands cost little beside one deflate of the whole.
    uLongf single = compressBound(stream.size());
    std::vector<uint8_t> whole(single);
    ASSERT_EQ(compress2(whole.data(), &single, stream.data(), stream.size(), 8), Z_OK);
    EXPECT_LE(compressed.size(), single + single / 100 + 64) << c.name;
  }
}

TEST(BandDeflateTest, AWriteThatFailsStopsTheStream) {
  const std::vector<uint8_t> stream = Stream(6 * BandDeflate::kBandBytes);
  int writes = 0;
  BandDeflate deflate(8, [&](const uint8_t*, size_t) { return ++writes < 2; });
  bool added = true;
  for (size_t at = 0; at < stream.size() && added; at += 4096) added = deflate.Add(stream.data() + at, 4096);
  EXPECT_FALSE(deflate.Finish());
  EXPECT_EQ(writes, 2);
}

}  // namespace
