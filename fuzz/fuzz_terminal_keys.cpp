// Feeds any bytes to the terminal's key decoder as a terminal would send
// them: in pieces, with pauses between them.  The first byte of each piece
// gives its length and the pause before it, so the fuzzer steers sequences
// split across reads and across the Esc timeout.  The decoder must never
// crash or read past its bytes, and once no more bytes come it must give
// up every byte it holds: a waiting sequence is finished or dropped by the
// time it says, never kept for ever.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TerminalInput input;
  std::vector<TerminalKey> keys;
  int64_t now_ns = 0;
  size_t at = 0;
  while (at < size) {
    const uint8_t control = data[at++];
    const size_t length = 1 + (control & 0x0F);
    // Pauses from none to 1.5 s: shorter and longer than the timeouts.
    now_ns += static_cast<int64_t>(control >> 4) * 100 * kNsPerMs;
    input.Decode(now_ns, keys);
    const size_t count = length < size - at ? length : size - at;
    input.Add(reinterpret_cast<const char*>(data + at), count, now_ns);
    at += count;
    input.Decode(now_ns, keys);
  }
  // No more bytes: at the moment the decoder names, what waits is taken.
  for (int rounds = 0; input.Waiting(); ++rounds) {
    if (rounds == 4 || input.FlushAt() < now_ns) __builtin_trap();
    now_ns = input.FlushAt();
    input.Decode(now_ns, keys);
  }
  return 0;
}
