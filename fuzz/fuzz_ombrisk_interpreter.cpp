// Feeds any bytes to ombrisk's ANSI interpreter in one of its three
// resolutions, over screen memory of exactly the mode's size: the
// interpreter must never write outside it nor leave the drawing position
// outside the screen and its pending row.  The first byte picks the mode,
// the second the block size, so sequences are split at every boundary.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ansi_interpreter.h"
#include "displays.h"

using namespace ombrisk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] % 3;
  const size_t block = 1 + data[1] * 8u;
  data += 2;
  size -= 2;
  const int rows = mode == 0 ? 25 : mode == 1 ? 50 : 100;
  std::vector<uint8_t> memory(mode == 2 ? 64000 : (rows + 1) * 160);
  const DisplayOperations display =
      mode == 2 ? mini_display(memory.data()) : text_display(memory.data(), rows);
  AnsiState state;
  for (size_t at = 0; at < size; at += block) {
    const size_t count = size - at < block ? size - at : block;
    if (interpret_block(state, display, data + at, count) == Flow::stop) break;
    if (state.row < 0 || state.row > rows || state.column < 0 || state.column > 79) __builtin_trap();
  }
  return 0;
}
