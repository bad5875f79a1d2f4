// The keyboard: the BIOS key buffer, the keys the host and the key script
// press into it, and the wait for a key.
#include <algorithm>

#include "pc.h"

namespace pc {

void WaitForKey() {
  Machine& m = *machine;
  for (;;) {
    Tick();
    OfferScriptKey();
    if (!m.key_buffer.empty()) return;
    if (!m.real_time) {
      // Nothing will happen until the next timed key, --stop-at or the idle
      // stop: jump the clock straight there.
      int64_t next = INT64_MAX;
      if (m.next_key < m.options.keys.size()) {
        next = m.last_press_ns + m.options.keys[m.next_key].delay_ms * 1000000;
      } else {
        next = m.last_press_ns + m.options.idle_limit_ms * 1000000;
      }
      if (m.options.stop_at_ms >= 0) next = std::min(next, m.options.stop_at_ms * 1000000);
      m.clock_ns = std::max(m.clock_ns, next);
      continue;
    }
    m.display->present();
    // Whole milliseconds up to a moment, rounded up: a wait never ends
    // short of the moment, so the loop does not spin through its last
    // fraction of a millisecond.
    const auto ms_until = [](int64_t moment, int64_t most) {
      return std::clamp<int64_t>((moment - Now() + 999999) / 1000000, 0, most);
    };
    int64_t wait_ms = 250;
    if (m.next_key < m.options.keys.size()) {
      wait_ms = ms_until(m.last_press_ns + m.options.keys[m.next_key].delay_ms * 1000000, wait_ms);
    }
    if (m.options.stop_at_ms >= 0) wait_ms = ms_until(m.options.stop_at_ms * 1000000, wait_ms);
    m.display->wait(static_cast<int>(wait_ms));
    if (m.close_requested) Finish(255);
  }
}

void OfferScriptKey() {
  Machine& m = *machine;
  if (!m.key_buffer.empty() || m.next_key >= m.options.keys.size()) return;
  const ScriptKey& key = m.options.keys[m.next_key];
  if (key.delay_ms >= 0) return;
  ++m.next_key;
  m.last_press_ns = Now();
  if (key.ctrl_break) {
    HostPressCtrlBreak();
  } else {
    PushKey(key.ascii, key.scan);
  }
}

void PushKey(uint8_t ascii, uint8_t scan) {
  Machine& m = *machine;
  if (static_cast<int>(m.key_buffer.size()) >= kKeyBufferSize) {
    return;  // the BIOS buffer is full: the PC beeps and drops the key
  }
  m.key_buffer.push_back(static_cast<uint16_t>(scan << 8 | ascii));
}

}  // namespace pc

using namespace pc;

void HostPressKey(uint8_t ascii, uint8_t scan) { PushKey(ascii, scan); }

bool HostKeyboardHasRoom() { return static_cast<int>(machine->key_buffer.size()) < kKeyBufferSize; }

void HostPressCtrlBreak() {
  // The BIOS empties the keyboard buffer, sets the break bit, stores a key
  // of code 0 and scan code 0, then raises interrupt 1Bh.
  Machine& m = *machine;
  m.key_buffer.clear();
  m.bios_data[0x71] |= 0x80;
  PushKey(0, 0);
  if (m.vectors[0x1B]) m.vectors[0x1B]();
}
