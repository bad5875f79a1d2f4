// The run's clock and the timer: the moment of the run in nanoseconds, on
// the host's real clock (window and terminal) or on an emulated clock that
// jumps straight to the next moment at which something happens (headless);
// the host events that fall due as it moves; and the timer's control port,
// whose reads make the delay unit programs wait by.
#include <time.h>

#include <algorithm>

#include "pc.h"
#include "testing.h"

namespace pc {
namespace {

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void DeliverTimedKeys(int64_t now) {
  Machine& m = *machine;
  while (m.next_key < m.options.keys.size()) {
    const ScriptKey& key = m.options.keys[m.next_key];
    if (key.delay_ms < 0) return;
    const int64_t due = m.last_press_ns + key.delay_ms * 1000000;
    if (now < due || (key.presses && static_cast<int>(m.key_buffer.size()) >= kKeyBufferSize)) return;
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

void StartClock() { machine->start_real_ns = MonotonicNs(); }

int64_t Now() {
  Machine& m = *machine;
  if (m.real_time) m.clock_ns = MonotonicNs() - m.start_real_ns;
  return m.clock_ns;
}

void Tick() {
  Machine& m = *machine;
  const int64_t now = Now();
  m.last_tick_ns = now;
  DeliverTimedKeys(now);
  if (m.options.stop_at_ms >= 0 && now >= m.options.stop_at_ms * 1000000) Finish(124);
  if (!m.real_time && m.next_key >= m.options.keys.size() &&
      now >= m.last_press_ns + m.options.idle_limit_ms * 1000000) {
    Finish(124);
  }
  // Real-time displays show a frame at each retrace of the emulated VGA
  // that has passed since the last one shown: a program that waits for
  // every retrace gets every one of its frames shown, whatever the jitter
  // of the host's timers.
  if (m.real_time && now >= m.next_present_ns) {
    m.next_present_ns = (now / kFrameNs + 1) * kFrameNs;
    m.display->poll();
    if (m.close_requested) Finish(255);
    m.display->present();
  }
}

void AdvanceTo(int64_t target) {
  Machine& m = *machine;
  if (!m.real_time) {
    // The emulated clock jumps, but not past a moment at which something
    // must happen: a timed key, --stop-at or the idle stop.
    while (m.clock_ns < target) {
      int64_t step = target;
      if (m.next_key < m.options.keys.size() && m.options.keys[m.next_key].delay_ms >= 0) {
        const int64_t due = m.last_press_ns + m.options.keys[m.next_key].delay_ms * 1000000;
        if (due > m.clock_ns && due < step) step = due;
      }
      if (m.options.stop_at_ms >= 0 && m.options.stop_at_ms * 1000000 < step) {
        step = std::max(m.clock_ns, m.options.stop_at_ms * 1000000);
      }
      if (m.next_key >= m.options.keys.size()) {
        const int64_t idle = m.last_press_ns + m.options.idle_limit_ms * 1000000;
        if (idle < step) step = std::max(m.clock_ns, idle);
      }
      m.clock_ns = step;
      Tick();
    }
    return;
  }
  for (;;) {
    Tick();
    const int64_t now = Now();
    if (now >= target) return;
    int64_t wake = std::min(target, m.next_present_ns);
    const int64_t ms = (wake - now) / 1000000;
    if (ms >= 1) {
      m.display->wait(static_cast<int>(ms));
    } else {
      timespec ts{0, static_cast<long>(std::max<int64_t>(wake - now, 0))};
      nanosleep(&ts, nullptr);
    }
  }
}

void SleepUntil(int64_t moment) {
  Machine& m = *machine;
  Tick();
  timespec ts;
  const int64_t target = m.start_real_ns + moment;
  ts.tv_sec = target / 1000000000;
  ts.tv_nsec = target % 1000000000;
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  m.clock_ns = moment;
}

void DelayUnitRead() {
  Machine& m = *machine;
  if (!m.real_time) {
    AdvanceTo(m.clock_ns + 1000);
    return;
  }
  m.delay_debt_ns += 1000;
  if (m.delay_debt_ns < 1000000) return;
  const int64_t now = Now();
  if (m.pace_deadline_ns < now - 5000000) m.pace_deadline_ns = now;
  m.pace_deadline_ns += m.delay_debt_ns;
  m.delay_debt_ns = 0;
  AdvanceTo(m.pace_deadline_ns);
}

}  // namespace pc

using namespace pc;

void Pause(unsigned milliseconds) {
  Tick();
  AdvanceTo(Now() + static_cast<int64_t>(milliseconds) * 1000000);
}

uint64_t ClockMilliseconds() { return static_cast<uint64_t>(Now() / 1000000); }

bool RealTimeClock() { return machine->real_time; }
