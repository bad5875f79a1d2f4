// Feeds any bytes to the PCX loader as a picture, on a headless machine in
// mode 13h.  Whatever the header says, the loader must read nothing past
// the picture and write nothing outside video memory and its buffers; the
// sanitizers report the first byte that it does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine.h"
#include "pcx_loader.h"
#include "testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65535) return 0;  // the loader's size is 16 bits
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<uint8_t> picture(data, data + size);
  RunTestProgram({}, [&] {
    SetVideoMode(0x13);
    PcxData = picture.data();
    PcxSize = static_cast<uint16_t>(picture.size());
    ShowPcx();
  });
  return 0;
}
