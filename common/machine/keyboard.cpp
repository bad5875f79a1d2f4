// The keyboard: the BIOS key buffer, the keys the host and the key script
// press into it, the wait for a key, and the BIOS keyboard service
// (interrupt 16h) over the buffer.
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
      m.clock_ns = std::max(m.clock_ns, NextEventDue());
      continue;
    }
    m.display->present();
    // The display waits for host keys up to the next event, in whole
    // milliseconds rounded up: a wait never ends short of the moment, so
    // the loop does not spin through its last fraction of a millisecond.
    int64_t wait_ms = 250;
    const int64_t due = NextEventDue();
    if (due != kNever) wait_ms = std::clamp<int64_t>((due - Now() + kNsPerMs - 1) / kNsPerMs, 0, wait_ms);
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
  quiet_key_polls = 0;
  if (static_cast<int>(m.key_buffer.size()) >= kKeyBufferSize) {
    return;  // the BIOS buffer is full: the PC beeps and drops the key
  }
  m.key_buffer.push_back(static_cast<uint16_t>(scan << 8 | ascii));
}

}  // namespace pc

using namespace pc;

uint16_t BiosReadKey() {
  WaitForKey();
  const uint16_t key = machine->key_buffer.front();
  machine->key_buffer.pop_front();
  return key;
}

bool BiosKeyAvailable() {
  PollTick();
  OfferScriptKey();
  return !machine->key_buffer.empty();
}

void HostPressKey(uint8_t ascii, uint8_t scan) { PushKey(ascii, scan); }

bool HostKeyboardHasRoom() { return static_cast<int>(machine->key_buffer.size()) < kKeyBufferSize; }

void HostPressCtrlBreak() {
  // The BIOS empties the keyboard buffer, sets the break bit, stores a key
  // of code 0 and scan code 0, then raises interrupt 1Bh.
  Machine& m = *machine;
  m.key_buffer.clear();
  m.bios_data[kBiosBreakFlag] |= kBreakFlagBit;
  PushKey(0, 0);
  if (m.vectors[kCtrlBreakInterrupt]) m.vectors[kCtrlBreakInterrupt]();
}
