// The run's clock and the timer: the moment of the run in nanoseconds, on
// the host's real clock (window and terminal) or on an emulated clock that
// jumps straight to the next moment at which something happens (headless);
// the host events that fall due as it moves; and the timer's control port,
// whose reads make the delay unit programs wait by.
#include <time.h>

#include <algorithm>

#include "monotonic_clock.h"
#include "pc.h"

namespace pc {
namespace {

// When a timed key of the script is due: its wait counts from the press
// before it (or the start).
int64_t KeyDue(const ScriptKey& key) { return machine->last_press_ns + key.delay_ms * kNsPerMs; }

// The --stop-at moment, or kNever.
int64_t StopDue() {
  const Options& o = machine->options;
  return o.stop_at_ms >= 0 ? o.stop_at_ms * kNsPerMs : kNever;
}

// The idle stop of the emulated clock, once the script is used up, or
// kNever.
int64_t IdleStopDue() {
  const Machine& m = *machine;
  if (m.real_time || m.next_key < m.options.keys.size()) return kNever;
  return m.last_press_ns + m.options.idle_limit_ms * kNsPerMs;
}

void DeliverTimedKeys(int64_t now) {
  Machine& m = *machine;
  while (m.next_key < m.options.keys.size()) {
    const ScriptKey& key = m.options.keys[m.next_key];
    if (key.delay_ms < 0) return;
    if (now < KeyDue(key) || (key.presses && static_cast<int>(m.key_buffer.size()) >= kKeyBufferSize)) return;
    // A key that had to wait for room in the buffer is pressed now, and
    // the next wait counts from now.
    ++m.next_key;
    m.last_press_ns = now;
    if (!key.presses) continue;
    if (key.ctrl_break) {
      HostPressCtrlBreak();
    } else {
      PushKey(key.ascii, key.scan);
    }
  }
}

}  // namespace

// All the retraces before `now` show the picture the machine holds now:
// nothing ran between them.  The real clock records what a real-time
// display shows, the latest retrace only.  Silent sound is first mixed up
// to the moment, so that the recording's sound keeps pace with its
// pictures.
void RecordRetraces(int64_t now) {
  Machine& m = *machine;
  if (!m.recorder || now <= m.next_record_ns) return;
  MixSilentSound(now);
  const VideoState video = CurrentVideo();
  const int64_t last = (now - 1) / kFrameNs * kFrameNs;
  for (int64_t t = m.real_time ? last : m.next_record_ns; t <= last; t += kFrameNs)
    m.recorder->retrace(t, video);
  m.next_record_ns = last + kFrameNs;
}

int64_t NextEventDue() {
  const Machine& m = *machine;
  int64_t due = std::min(StopDue(), IdleStopDue());
  if (m.next_key < m.options.keys.size()) {
    const ScriptKey& key = m.options.keys[m.next_key];
    if (key.delay_ms >= 0 && KeyDue(key) > m.clock_ns) due = std::min(due, KeyDue(key));
  }
  return due;
}

void StartClock() { machine->start_real_ns = MonotonicNs(); }

int64_t Now() {
  Machine& m = *machine;
  if (m.real_time) m.clock_ns = MonotonicNs() - m.start_real_ns;
  return m.clock_ns;
}

void Tick() {
  Machine& m = *machine;
  quiet_key_polls = 0;
  const int64_t now = Now();
  m.last_tick_ns = now;
  RecordRetraces(now);
  DeliverTimedKeys(now);
  if (now >= StopDue() || now >= IdleStopDue()) Finish(124);
  // The host asked the run to end (a signal): it ends here as at --stop-at,
  // unless it is ending already.
  if (EndRequested() != 0 && !m.ending) Finish(EndRequested());
  // Real-time displays show a frame at each retrace of the emulated VGA
  // that has passed since the last one shown: a program that waits for
  // every retrace gets every one of its frames shown, whatever the jitter
  // of the host's timers.
  if (m.real_time && now >= m.next_present_ns) PresentFrame(now, true);
}

void PresentFrame(int64_t now, bool poll) {
  Machine& m = *machine;
  m.next_present_ns = (now / kFrameNs + 1) * kFrameNs;
  if (poll) m.display->poll();
  if (m.close_requested) Finish(255);
  m.display->present();
}

void AdvanceTo(int64_t target) {
  Machine& m = *machine;
  if (!m.real_time) {
    // The emulated clock jumps, but not past a moment at which something
    // must happen: a timed key, --stop-at or the idle stop.
    while (m.clock_ns < target) {
      m.clock_ns = std::max(m.clock_ns, std::min(target, NextEventDue()));
      Tick();
    }
    return;
  }
  // While the program waits here its picture cannot change.  The frame of
  // a retrace that falls within the wait is shown at once, as the monitor
  // would show the picture before the wait ends, so the wait need not
  // wake for the retraces: it wakes at the target and when a timed key
  // falls due, and the display's own wait wakes for the host's keys and
  // for the blink (and, for a recording, at the retraces).
  const int64_t next_present_ns = m.next_present_ns;
  Tick();
  // The display's wait that follows takes the host's events, so this frame
  // goes without a poll of its own.
  if (m.next_present_ns == next_present_ns && m.next_present_ns < target && Now() < target)
    PresentFrame(Now(), false);
  // Shown, the picture needs no frame for the retraces the wait passes,
  // nor the display a poll for them: its own wait takes the host's events.
  const bool shown = m.next_present_ns != next_present_ns && !m.recorder;
  for (;;) {
    const int64_t now = Now();
    if (now >= target) return;
    int64_t wake = std::min(target, NextEventDue());
    // A recording takes its pictures at the retraces as they pass.
    if (m.recorder) wake = std::min(wake, m.next_present_ns);
    // A display that waits to the nanosecond wakes once; any other waits
    // in whole milliseconds and the rest is slept off.
    const int64_t ms = (wake - now) / kNsPerMs;
    if (m.display->wait_exactly(wake - now)) {
    } else if (ms >= 1) {
      m.display->wait(static_cast<int>(ms));
    } else {
      timespec ts{0, static_cast<long>(std::max<int64_t>(wake - now, 0))};
      nanosleep(&ts, nullptr);
    }
    if (m.close_requested) Finish(255);
    if (shown) m.next_present_ns = std::max(m.next_present_ns, (Now() / kFrameNs + 1) * kFrameNs);
    Tick();
  }
}

void SleepUntil(int64_t moment) {
  Machine& m = *machine;
  Tick();
  // On a loaded host this tick can come at or after the moment itself, and
  // its frame then takes the retrace of that moment; but the program wakes
  // at the moment and draws the frame of that retrace, which is thus still
  // to be shown at the next tick.
  m.next_present_ns = std::min(m.next_present_ns, (moment + kFrameNs - 1) / kFrameNs * kFrameNs);
  timespec ts;
  const int64_t target = m.start_real_ns + moment;
  ts.tv_sec = target / kNsPerSecond;
  ts.tv_nsec = target % kNsPerSecond;
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  m.clock_ns = moment;
}

// `count` reads of the timer's control port, a microsecond each.  The
// emulated clock makes the whole wait in one jump, which stops on the way
// at the same moments (timed keys, --stop-at, the idle stop) as a jump per
// read would.  The real clock keeps a debt of reads and waits it off a
// millisecond at a time, against a deadline so that the waits' own
// overshoot does not add up.
void DelayUnitReads(uint64_t count) {
  Machine& m = *machine;
  if (!m.real_time) {
    AdvanceTo(m.clock_ns + static_cast<int64_t>(count) * kDelayUnitNs);
    return;
  }
  while (count > 0) {
    // The reads that bring the debt to a millisecond, or all that are left.
    const uint64_t to_wait =
        static_cast<uint64_t>((kNsPerMs - m.delay_debt_ns + kDelayUnitNs - 1) / kDelayUnitNs);
    const uint64_t taken = count < to_wait ? count : to_wait;
    count -= taken;
    m.delay_debt_ns += static_cast<int64_t>(taken) * kDelayUnitNs;
    if (m.delay_debt_ns < kNsPerMs) return;
    const int64_t now = Now();
    if (m.pace_deadline_ns < now - 5 * kNsPerMs) m.pace_deadline_ns = now;
    m.pace_deadline_ns += m.delay_debt_ns;
    m.delay_debt_ns = 0;
    AdvanceTo(m.pace_deadline_ns);
  }
}

}  // namespace pc

using namespace pc;

// The pause counts from the moment it is asked for: the frame the tick
// may show first (a whole new picture, on a real-time display) is the
// host's work and takes none of the program's time.
void Pause(unsigned milliseconds) {
  const int64_t start = Now();
  Tick();
  AdvanceTo(start + static_cast<int64_t>(milliseconds) * kNsPerMs);
}

uint64_t ClockMilliseconds() { return static_cast<uint64_t>(Now() / kNsPerMs); }

int64_t HostClockMilliseconds() { return Now() / kNsPerMs; }
