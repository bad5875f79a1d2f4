// Host keys waiting for room in the BIOS keyboard buffer.
//
// A terminal delivers a pasted line in one read, and a window's event queue
// can hold many keys at once: pressed into the 15-key BIOS buffer together,
// all but the first 15 would be lost.  The displays hold such keys here and
// press them as the program takes keys out of the buffer, as a typist would
// who waits for the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class HeldKeys {
 public:
  // More than this many keys ahead of the program are dropped, as a full
  // buffer drops them (a key held down on a program that reads slowly
  // thus does not run on for long after it is let go).
  static constexpr size_t kLimit = 256;

  void Press(uint8_t ascii, uint8_t scan);
  // Ctrl-Break acts at once and empties the buffer; the keys held before
  // it go too.
  void PressCtrlBreak();
  // Presses held keys while the buffer has room; true when any was pressed.
  bool Deliver();
  bool empty() const { return keys_.empty(); }

 private:
  std::deque<uint16_t> keys_;
};
