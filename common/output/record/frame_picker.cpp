#include "frame_picker.h"

#include <algorithm>

#include "pc_constants.h"

int64_t FramePicker::Pts(int64_t ns) const {
  // Whole seconds' worth of units first, so that no product overflows.
  const int64_t per = int64_t{settings_.time_base_num} * kNsPerSecond;
  const int64_t since = ns - settings_.from_ns;
  int64_t whole = since / per, rest = since % per;
  if (rest < 0) {  // rounded down, also before the span
    --whole;
    rest += per;
  }
  return whole * settings_.time_base_den + rest * settings_.time_base_den / per;
}

std::vector<PickedFrame> FramePicker::Picture(int64_t ns) {
  std::vector<PickedFrame> frames;
  ns = std::max(ns, settings_.from_ns);
  // Too close to the pending picture: it takes this one's look.
  if (has_pending_ && Pts(ns) - Pts(pending_ns_) < settings_.least_gap) return frames;
  if (has_pending_) Out(ns - pending_ns_, frames);
  pending_ns_ = ns;
  has_pending_ = true;
  return frames;
}

bool FramePicker::CanEndPending(int64_t ns) const {
  return has_pending_ && ns >= settings_.from_ns && Pts(ns) - Pts(pending_ns_) >= settings_.least_gap;
}

std::vector<PickedFrame> FramePicker::EndPending(int64_t ns) {
  std::vector<PickedFrame> frames;
  if (!CanEndPending(ns)) return frames;
  Out(ns - pending_ns_, frames);
  pending_ns_ = ns;
  return frames;
}

std::vector<PickedFrame> FramePicker::Finish(int64_t end_ns) {
  std::vector<PickedFrame> frames;
  if (!has_pending_) return frames;
  end_ns = std::min(end_ns, settings_.to_ns);
  // One frame before the end: a retrace, or the least distance the format
  // keeps between frames when that is longer.
  const int64_t least_ns =
      (int64_t{settings_.least_gap} * settings_.time_base_num * 1000000000 + settings_.time_base_den - 1) /
      settings_.time_base_den;
  const int64_t repeat_ns = end_ns - std::max<int64_t>(kFrameNs, least_ns);
  if (repeat_ns > pending_ns_ && Pts(repeat_ns) - Pts(pending_ns_) >= settings_.least_gap &&
      Pts(end_ns) - Pts(repeat_ns) >= settings_.least_gap) {
    Out(repeat_ns - pending_ns_, frames);
    pending_ns_ = repeat_ns;
  }
  Out(end_ns - pending_ns_, frames);
  has_pending_ = false;
  return frames;
}

void FramePicker::Out(int64_t duration_ns, std::vector<PickedFrame>& frames) {
  int64_t start_ns = pending_ns_;
  const int64_t end_ns = pending_ns_ + duration_ns;
  do {
    const int64_t until_ns = std::min(end_ns, start_ns + kLongestFrameNs);
    const int64_t pts = Pts(start_ns);
    last_duration_ = std::max<int64_t>(Pts(until_ns) - pts, 1);
    frames.push_back({pts, last_duration_});
    start_ns = until_ns;
  } while (start_ns < end_ns);
}
