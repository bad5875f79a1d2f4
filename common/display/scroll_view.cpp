// The scrolled-back view.
#include "scroll_view.h"

#include <algorithm>
#include <cstring>

// Holds a text view back_ rows above the live screen and builds the picture for it. Scroll and
// TakesPageKey run Follow first, which grows back_ by the rows added since, so the same text stays
// in view, and drops to 0 on a new history. Compose relies on that earlier call to keep back_
// within kept.rows.
void ScrollView::Follow(const ScrollbackState& kept) {
  if (kept.history != history_ || kept.total < total_) {
    history_ = kept.history;
    back_ = 0;
  } else if (back_ > 0) {
    back_ += kept.total - total_;
  }
  total_ = kept.total;
  back_ = std::min(back_, kept.rows);
}

void ScrollView::Scroll(int64_t rows, const ScrollbackState& kept) {
  Follow(kept);
  // Signed, so scrolling down past the live screen clamps to 0 instead of wrapping.
  const int64_t wanted = static_cast<int64_t>(back_) + rows;
  back_ = static_cast<size_t>(std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(kept.rows)));
}

bool ScrollView::TakesPageKey(bool up, const ScrollbackState& kept, const VideoState& video) {
  Follow(kept);
  if (kept.rows == 0 || video.mode == kGraphicsMode) return false;
  return up || !live();
}

VideoState ScrollView::Compose(const VideoState& video, const ScrollbackState& kept,
                               const uint8_t* (*row)(size_t)) {
  if (back_ == 0 || video.mode == kGraphicsMode) return video;
  // With 100 kept rows, back_ 10 and 25 visible, top is 90: ten history rows, then live rows 0 to
  // 14.
  const size_t top = kept.rows - back_;
  cells_.resize(static_cast<size_t>(video.rows) * kTextRowBytes);
  for (int r = 0; r < video.rows; ++r) {
    const size_t source = top + static_cast<size_t>(r);
    const uint8_t* from =
        source < kept.rows ? row(source) : video.text + (source - kept.rows) * kTextRowBytes;
    std::memcpy(cells_.data() + static_cast<size_t>(r) * kTextRowBytes, from, kTextRowBytes);
  }
  VideoState view = video;
  // Points into cells_, so the next composed view overwrites it.
  view.text = cells_.data();
  view.cursor_start |= 0x20;
  return view;
}

void ScrollView::Thumb(size_t back, size_t kept_rows, int visible, int height, int& first, int& end) {
  const uint64_t all = kept_rows + static_cast<uint64_t>(visible);
  const uint64_t top = kept_rows - std::min(back, kept_rows);
  first = static_cast<int>(top * height / all);
  // At least one dot tall, however long the history.
  end = std::max(first + 1, static_cast<int>((top + visible) * height / all));
}

void DrawScrollIndicator(Frame& frame, size_t back, size_t kept_rows, int visible) {
  int first = 0, end = 0;
  ScrollView::Thumb(back, kept_rows, visible, frame.height, first, end);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t level = y >= first && y < end ? 0xC0 : 0x40;
    // Three bytes per dot, at the right edge.
    uint8_t* dot = frame.rgb.data() +
                   (static_cast<size_t>(y) * frame.width + frame.width - ScrollView::kIndicatorDots) * 3;
    std::memset(dot, level, ScrollView::kIndicatorDots * 3);
  }
}
