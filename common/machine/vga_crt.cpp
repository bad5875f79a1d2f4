// The CRT controller's timing: the frame and its vertical retrace, seen by
// programs through bit 3 of the input status register.
#include "pc.h"

namespace pc {
namespace {

// Waits until the retrace signal next changes (or jumps the emulated clock
// there) and returns the new state: a program polling the status register
// thus costs no host time while it waits.
int NextRetraceEdge(int64_t now, int state) {
  Machine& m = *machine;
  const int64_t phase = now % kFrameNs;
  const int64_t edge = state ? now - phase + kRetraceNs : now - phase + kFrameNs;
  if (m.real_time) {
    SleepUntil(edge);
  } else {
    // The emulated clock goes there as a wait does, so --stop-at, the idle
    // stop and timed keys act at their own moments on the way.
    AdvanceTo(edge);
  }
  return !state;
}

}  // namespace

uint8_t InputStatusRead() {
  Machine& m = *machine;
  const int64_t now = Now();
  int state = (now % kFrameNs) < kRetraceNs;
  if (state == m.last_retrace_state) state = NextRetraceEdge(now, state);
  m.last_retrace_state = state;
  // The display is blanked while the retrace lasts.
  return state ? kVerticalRetraceBit | kDisplayDisabledBit : 0x00;
}

}  // namespace pc
