// Which frames of a recording go to the file, at which moments and for how
// long: the recorder's timing, apart from the pictures and the encoders.
//
// The recorder hands over each picture that differs from the one before at
// the moment it appears on the run's clock.  A picture waits as the pending
// picture until the next one comes, which fixes how long it lasts; a
// picture closer to the pending one than the format's least distance takes
// its place instead.  Only the span from --record-from up to --record-to is
// kept, and the file's moments count from its start.
#pragma once

#include <cstdint>
#include <vector>

struct PickerSettings {
  int time_base_num = 1, time_base_den = 100000;  // the file's unit of time, in seconds
  int least_gap = 1;                              // the fewest units between two frames (2 for a GIF)
  int64_t from_ns = 0;                            // the kept span of the run's clock
  int64_t to_ns = INT64_MAX;
};

// One frame of the pending picture in the file, in the file's units.
struct PickedFrame {
  int64_t pts;
  int64_t duration;
  bool operator==(const PickedFrame& o) const { return pts == o.pts && duration == o.duration; }
};

class FramePicker {
 public:
  // The longest a frame lasts in the file: a picture held longer is
  // repeated (a GIF delay counts hundredths in 16 bits, an MP4 fragment's
  // frame duration its unit in 32).
  static constexpr int64_t kLongestFrameNs = int64_t{600} * 1000000000;

  explicit FramePicker(const PickerSettings& settings) : settings_(settings) {}

  // A new picture shows from `ns`.  Returns the frames of the pending
  // picture that go to the file before the new one takes its place (none
  // when the two are merged); the new one is the pending picture after.
  std::vector<PickedFrame> Picture(int64_t ns);

  // True when the pending picture can go to the file lasting until `ns`,
  // which a flush does so that the file plays up to the moment.
  bool CanEndPending(int64_t ns) const;
  // The pending picture goes to the file lasting until `ns` and stays on
  // as the pending picture from `ns`, a repeat of itself.
  std::vector<PickedFrame> EndPending(int64_t ns);

  // The recording ends at `end_ns` (its end when later): the pending
  // picture lasts until then.  A picture that came more than a frame
  // before the end goes in again one frame before it, so that the file's
  // last frame starts where it ends (where a player seeks to the end and a
  // thumbnailer looks) rather than long before.
  std::vector<PickedFrame> Finish(int64_t end_ns);

  // True once the run's clock has reached the end of the kept span.
  bool Over(int64_t ns) const { return ns >= settings_.to_ns; }
  // True when a run that ended at `end_ns` ended before the span began.
  bool EndsBeforeStart(int64_t end_ns) const { return end_ns < settings_.from_ns; }
  bool has_pending() const { return has_pending_; }
  // How long the last frame given out lasts, in the file's units.
  int64_t last_duration() const { return last_duration_; }
  // The moment `ns` of the run's clock in the file's units, rounded down.
  int64_t Pts(int64_t ns) const;

 private:
  // The pending picture lasting `duration_ns`, repeated every
  // kLongestFrameNs when it is held longer.
  void Out(int64_t duration_ns, std::vector<PickedFrame>& frames);

  PickerSettings settings_;
  bool has_pending_ = false;
  int64_t pending_ns_ = 0;
  int64_t last_duration_ = 0;
};
