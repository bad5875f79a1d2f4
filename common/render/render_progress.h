// The render's progress line on a terminal: the files done of all, files
// a second and the time left, redrawn in place.
#pragma once

#include <cstddef>
#include <cstdint>

class ProgressLine {
 public:
  // Shown only when `shown` (standard error a terminal, no --quiet).
  explicit ProgressLine(bool shown) : shown_(shown) {}

  // Begins the count: `total` files, of which `skipped` need no run.
  void Start(size_t total, size_t skipped);
  // Redraws the line with `done` files done (the skipped ones counted), at
  // most four times a second unless `now`.
  void Show(size_t done, bool now = false);
  // Clears the line, before a message or at the end.
  void Clear();
  bool shown() const { return shown_; }

 private:
  bool shown_;
  size_t total_ = 0;
  size_t skipped_ = 0;
  int64_t start_ns_ = 0;
  int64_t shown_ns_ = 0;
};
