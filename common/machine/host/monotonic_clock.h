// The host's monotonic clock, which the run's real clock and the displays'
// blink and key timing read.
#pragma once

#include <time.h>

#include <cstdint>

#include "pc_constants.h"

// Nanoseconds of the host's monotonic clock (CLOCK_MONOTONIC).
inline int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}
