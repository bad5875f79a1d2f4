// Extracts the first 256 glyphs of a PSF version 1 console font (as
// Debian's console-data ships the VGA's fonts, gzip-compressed or not) into
// the adapter's raw glyph table: 256 glyphs of `height` bytes.
// Usage: zovar_psf_tool IN.psf[.gz] OUT.bin HEIGHT
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IN.psf[.gz] OUT.bin HEIGHT\n", argv[0]);
    return 2;
  }
  gzFile in = gzopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> data;
  unsigned char chunk[4096];
  int got;
  while ((got = gzread(in, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
  gzclose(in);
  const int height = std::atoi(argv[3]);
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
    std::fprintf(stderr, "%s is not a PSF version 1 font\n", argv[1]);
    return 1;
  }
  if (data[3] != height || data.size() < 4 + 256u * height) {
    std::fprintf(stderr, "%s has glyphs of %d rows, not %d\n", argv[1], data[3], height);
    return 1;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(data.data() + 4, 1, 256u * height, out) != 256u * height) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
