// Builds PCX pictures in memory for the loader's tests and benchmark.
#pragma once

#include <cstdint>
#include <vector>

struct PcxPicture {
  uint8_t manufacturer = 10;
  uint8_t version = 5;
  uint8_t encoding = 1;
  uint8_t bits_per_pixel = 8;
  uint16_t xmin = 0, ymin = 0, xmax = 319, ymax = 199;
  uint8_t planes = 1;
  uint16_t bytes_per_line = 320;
  std::vector<uint8_t> data;  // the compressed picture data
  bool palette_block = true;  // version 5: the marker and 768 bytes
  uint8_t marker = 12;
  std::vector<uint8_t> palette;  // 768 bytes of 8-bit values (empty: grey ramp)
};

// The header, the data and (when asked) the palette block.
inline std::vector<uint8_t> BuildPcx(const PcxPicture& p) {
  std::vector<uint8_t> bytes(128, 0);
  auto word = [&](int offset, uint16_t value) {
    bytes[offset] = value & 0xFF;
    bytes[offset + 1] = value >> 8;
  };
  bytes[0] = p.manufacturer;
  bytes[1] = p.version;
  bytes[2] = p.encoding;
  bytes[3] = p.bits_per_pixel;
  word(4, p.xmin);
  word(6, p.ymin);
  word(8, p.xmax);
  word(10, p.ymax);
  bytes[65] = p.planes;
  word(66, p.bytes_per_line);
  // The data and palette block are appended into room reserved beforehand.
  bytes.reserve(128 + p.data.size() + 769);
  for (uint8_t b : p.data) bytes.push_back(b);
  if (p.palette_block) {
    bytes.push_back(p.marker);
    for (int i = 0; i < 768; ++i)
      bytes.push_back(p.palette.size() == 768 ? p.palette[i] : static_cast<uint8_t>(i / 3));
  }
  return bytes;
}

// Run-length encodes one line: runs of equal bytes up to 63 long, single
// bytes below 0xC0 as themselves.
inline void AppendRle(std::vector<uint8_t>& out, const std::vector<uint8_t>& line) {
  size_t i = 0;
  while (i < line.size()) {
    size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    if (run == 1 && line[i] < 0xC0) {
      out.push_back(line[i]);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(line[i]);
    }
    i += run;
  }
}
