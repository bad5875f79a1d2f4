/*
 * Queues host keys and passes them on in arrival order.
 */
#include "held_keys.h"

#include "host.h"

void HeldKeys::Press(uint8_t ascii, uint8_t scan) {
  // Scan 0x1E and ASCII 0x61 pack into 0x1E61.
  if (keys_.size() < kLimit) keys_.push_back(static_cast<uint16_t>(scan << 8 | ascii));
  Deliver();
}

void HeldKeys::PressCtrlBreak() {
  keys_.clear();
  HostPressCtrlBreak();
}

bool HeldKeys::Deliver() {
  bool pressed = false;
  // Each press may use the last room, so it is checked again.
  while (!keys_.empty() && HostKeyboardHasRoom()) {
    HostPressKey(static_cast<uint8_t>(keys_.front() & 0xFF), static_cast<uint8_t>(keys_.front() >> 8));
    keys_.pop_front();
    pressed = true;
  }
  return pressed;
}
