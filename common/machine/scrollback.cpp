// The scrollback: the text rows that leave the top of the screen, kept for
// the host.  The emulated PC loses them as a real one does; the displays
// let a person look back through them and --tall-snapshot draws them.
//
// Whoever moves the screen up moves its top row out through here: the
// console's line feed on the bottom row, the BIOS scroll of the whole
// screen width, and the text scroll that programs with a row of their own
// below the screen use.  A mode set begins a new history.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc.h"

namespace pc {
namespace {

// The rows a ring first takes, and then doubles by, up to its limit.
constexpr size_t kFirstRingRows = 64;

// Makes room for `rows` rows, the kept ones moved to the start in order.
// The ring grows in place where the allocator can (and large blocks it
// moves by remapping, without a copy), so that it never takes more than
// its limit of memory.  False when the memory is not there: the ring then
// goes on as it is.
bool GrowRing(ScrollbackRing& ring, size_t rows) {
  if (ring.oldest != 0) {
    std::rotate(ring.cells.get(), ring.cells.get() + ring.oldest * kTextRowBytes,
                ring.cells.get() + ring.capacity * kTextRowBytes);
    ring.oldest = 0;
  }
  void* grown = std::realloc(ring.cells.get(), rows * kTextRowBytes);
  if (!grown) return false;
  (void)ring.cells.release();
  ring.cells.reset(static_cast<uint8_t*>(grown));
  ring.capacity = rows;
  return true;
}

}  // namespace

void KeepLeavingRow(const uint8_t* row) {
  ScrollbackRing& ring = machine->scrollback;
  if (ring.limit == 0 || machine->mode == kGraphicsMode) return;
  size_t slot;
  if (ring.count < ring.capacity) {
    slot = (ring.oldest + ring.count) % ring.capacity;
    ++ring.count;
  } else if (ring.capacity < ring.limit &&
             GrowRing(ring, std::min(ring.limit, std::max(kFirstRingRows, ring.capacity * 2)))) {
    slot = ring.count++;
  } else if (ring.capacity > 0) {
    // Full: the oldest row gives way.
    slot = ring.oldest;
    ring.oldest = (ring.oldest + 1) % ring.capacity;
  } else {
    return;
  }
  std::memcpy(ring.cells.get() + slot * kTextRowBytes, row, kTextRowBytes);
  ++ring.total;
}

void BeginScrollbackHistory() {
  ScrollbackRing& ring = machine->scrollback;
  ring.oldest = 0;
  ring.count = 0;
  ring.total = 0;
  ++ring.history;
}

}  // namespace pc

using namespace pc;

void ScrollTextUpOneRow(int rows) {
  Machine& m = *machine;
  // Row `rows` is read, so it must lie inside text memory.
  if (rows < 1 || rows >= kTextMemorySize / kTextRowBytes) return;
  KeepLeavingRow(m.text);
  std::memmove(m.text, m.text + kTextRowBytes, static_cast<size_t>(rows) * kTextRowBytes);
}

ScrollbackState CurrentScrollback() {
  const ScrollbackRing& ring = machine->scrollback;
  return ScrollbackState{ring.count, ring.total, ring.history};
}

const uint8_t* ScrollbackRow(size_t index) {
  const ScrollbackRing& ring = machine->scrollback;
  return ring.cells.get() + ((ring.oldest + index) % ring.capacity) * kTextRowBytes;
}
