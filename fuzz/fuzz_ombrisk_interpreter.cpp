// Feeds any bytes to ombrisk's ANSI interpreter in one of its three
// resolutions, over screen memory of exactly the mode's size: the
// interpreter must never write outside it nor leave the drawing position
// outside the screen and its pending row.  The first byte picks the mode,
// the second the block size, so sequences are split at every boundary.
// The same bytes fed one at a time, through the parser's states alone,
// must leave the same screen and the same state as the blocks do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ansi_interpreter.h"
#include "displays.h"

using namespace ombrisk;

namespace {

bool same_state(const AnsiState& a, const AnsiState& b) {
  return a.row == b.row && a.column == b.column && a.attribute == b.attribute && a.bold == b.bold &&
         a.parser == b.parser && a.saved_row == b.saved_row && a.saved_column == b.saved_column;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] % 3;
  const size_t block = 1 + data[1] * 8u;
  data += 2;
  size -= 2;
  const int rows = mode == 0 ? 25 : mode == 1 ? 50 : 100;
  std::vector<uint8_t> memory(mode == 2 ? 64000 : (rows + 1) * 160);
  std::vector<uint8_t> bytewise_memory(memory.size());
  const DisplayOperations display =
      mode == 2 ? mini_display(memory.data()) : text_display(memory.data(), rows);
  const DisplayOperations bytewise_display =
      mode == 2 ? mini_display(bytewise_memory.data()) : text_display(bytewise_memory.data(), rows);
  AnsiState state;
  AnsiState bytewise;
  bool stopped = false;
  for (size_t at = 0; at < size && !stopped; at += block) {
    const size_t count = size - at < block ? size - at : block;
    stopped = interpret_block(state, display, data + at, count) == Flow::stop;
    if (state.row < 0 || state.row > rows || state.column < 0 || state.column > 79) __builtin_trap();
  }
  bool bytewise_stopped = false;
  for (size_t at = 0; at < size && !bytewise_stopped; ++at)
    bytewise_stopped = interpret_block(bytewise, bytewise_display, data + at, 1) == Flow::stop;
  if (stopped != bytewise_stopped) __builtin_trap();
  if (memory != bytewise_memory || !same_state(state, bytewise)) __builtin_trap();
  return 0;
}
