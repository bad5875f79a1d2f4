// The machine's sleeps (the last fraction of a millisecond before a
// retrace, the wait for the retrace signal's next edge) hand the thread to
// the browser too.  The C library's own sleeps spin on the clock, having
// no thread to wait on: that would hold the page, and under a browser's
// virtual time (where the clock moves only while the page is idle) never
// end.
#include <time.h>

#include <cstdint>

#include "page_bridge.h"

namespace {

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

void SleepNs(int64_t ns) {
  if (ns > 0) PageSleep(static_cast<int>((ns + 999999) / 1000000));
}

}  // namespace

extern "C" int __wrap_nanosleep(const timespec* request, timespec* remaining) {
  SleepNs(Ns(*request));
  if (remaining) *remaining = timespec{0, 0};
  return 0;
}

extern "C" int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* request,
                                      timespec* remaining) {
  int64_t ns = Ns(*request);
  if (flags & TIMER_ABSTIME) {
    timespec now;
    clock_gettime(clock, &now);
    ns -= Ns(now);
  }
  SleepNs(ns);
  if (remaining) *remaining = timespec{0, 0};
  return 0;
}
