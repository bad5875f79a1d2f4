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
  // Each frame is a retrace stretch and then a display stretch.
  int64_t span = now / kFrameNs * 2 + (state ? 0 : 1);
  // A second read within the same stretch is a program polling for the
  // signal to change: the change is waited for.  A read after the signal
  // has changed in between, even back to the state read before, sees it
  // as it is: a program that starts waiting for the retrace's end away
  // from a retrace is not held up to the end of the next one.
  if (span == m.last_retrace_span) {
    state = NextRetraceEdge(now, state);
    ++span;
  }
  m.last_retrace_span = span;
  // The display is blanked while the retrace lasts.
  return state ? kVerticalRetraceBit | kDisplayDisabledBit : 0x00;
}

}  // namespace pc
