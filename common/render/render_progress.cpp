/*
 * Draws a progress line on standard error in place, from a clock started with the count and the
 * number of files done.
 */
#include "render_progress.h"

#include <cstdio>
#include <string>

#include "monotonic_clock.h"

void ProgressLine::Start(size_t total, size_t skipped) {
  total_ = total;
  skipped_ = skipped;
  start_ns_ = MonotonicNs();
  Show(skipped, true);
}

void ProgressLine::Show(size_t done, bool now) {
  if (!shown_) return;
  const int64_t at = MonotonicNs();
  if (!now && at - shown_ns_ < 250'000'000) return;
  shown_ns_ = at;
  const double seconds = static_cast<double>(at - start_ns_) / 1e9;
  // The rate counts the files run, not the ones skipped at once.
  const size_t ran = done - skipped_;
  // In the first 0.2 seconds the rate stays 0, which leaves "--" as the time left and avoids a
  // division by zero.
  const double rate = seconds > 0.2 ? ran / seconds : 0;
  std::string left = "--";
  if (rate > 0) {
    const auto s = static_cast<long>((total_ - done) / rate);
    char text[32];
    // 125 seconds left show as "2:05".
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    left = text;
  }
  std::fprintf(stderr, "\r\033[Kombrisk: %zu/%zu files, %.1f files/s, %s left", done, total_, rate,
               left.c_str());
  std::fflush(stderr);
}

void ProgressLine::Clear() {
  if (shown_) std::fputs("\r\033[K", stderr);
}
