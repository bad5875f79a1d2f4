// Decodes a PCX file with the package's loader on a headless machine.
//
//   pcx_dump PICTURE.PCX DUMP
//
// Writes DUMP as the 64000 bytes of the graphics screen followed by the 768
// DAC values, and prints the run's exit status, video mode and (in text
// mode) the first two text rows, one per line.  Pictures of more than 65535
// bytes are handed over as their first 65535, as the loader's 16-bit size
// allows.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host.h"
#include "machine.h"
#include "pcx_loader.h"
#include "testing.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pcx_dump PICTURE.PCX DUMP\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pcx_dump: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int status = RunTestProgram({}, [&] {
    SetVideoMode(0x13);
    PcxData = bytes.data();
    PcxSize = static_cast<uint16_t>(bytes.size() > 65535 ? 65535 : bytes.size());
    ShowPcx();
  });
  VideoState video = CurrentVideo();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(video.pixels), 64000);
  out.write(reinterpret_cast<const char*>(video.dac), 768);
  if (!out) {
    std::fprintf(stderr, "pcx_dump: cannot write %s\n", argv[2]);
    return 2;
  }
  std::printf("%d\n%d\n", status, video.mode);
  if (video.mode == 3) {
    for (int row = 0; row < 2; ++row) {
      std::string text;
      for (int column = 0; column < 80; ++column)
        text += static_cast<char>(video.text[row * 160 + column * 2]);
      std::printf("%s\n", text.substr(0, text.find_last_not_of(' ') + 1).c_str());
    }
  }
  return 0;
}
