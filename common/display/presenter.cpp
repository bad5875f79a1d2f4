// The presenter: the blink's timing, what shows, and what changed.
#include "presenter.h"

#include <algorithm>

#include "vga_colours.h"

bool Presenter::BlinkOn(int64_t now_ns) const { return ((now_ns - start_ns_) / kBlinkPeriodNs) % 2 == 0; }

int64_t Presenter::NextToggle(int64_t now_ns) const {
  return start_ns_ + ((now_ns - start_ns_) / kBlinkPeriodNs + 1) * kBlinkPeriodNs;
}

int64_t Presenter::WakeAt(int64_t now_ns, int64_t deadline) const {
  return blinking_ ? std::min(deadline, NextToggle(now_ns)) : deadline;
}

bool Presenter::BlinkCounts(const VideoState& video) const {
  if (video.mode == kGraphicsMode) return false;
  return (cursor_ == CursorBlink::kDrawn && !video.cursor_hidden()) || HasBlinkingText(video);
}

const Presenter::Picture& Presenter::Present(int64_t now_ns, const VideoState& live, bool cells_ok) {
  return Decide(now_ns, live, false, cells_ok);
}

const Presenter::Picture& Presenter::Present(int64_t now_ns, const VideoState& live,
                                             const ScrollbackState& kept, const uint8_t* (*row)(size_t),
                                             bool cells_ok) {
  view_.Follow(kept);
  const VideoState video = view_.Compose(live, kept, row);
  const bool moved = view_.back() != shown_back_ || (!view_.live() && kept.rows != shown_kept_);
  picture_.scrolled_back = !view_.live();
  picture_.back = view_.back();
  picture_.kept_rows = kept.rows;
  return Decide(now_ns, video, moved, cells_ok);
}

const Presenter::Picture& Presenter::Decide(int64_t now_ns, const VideoState& video, bool moved,
                                            bool cells_ok) {
  Picture& p = picture_;
  p.video = video;
  // Without anything blinking the phase does not count, so a still
  // screen is never drawn again.
  const bool counts = BlinkCounts(video);
  p.blink_on = BlinkOn(now_ns) || !counts;
  p.cells.clear();
  if (SameAsShown(shown_, video, p.blink_on) && !moved) {
    p.change = Change::kNothing;
    return p;
  }
  // A few cells changed (a spinner, the cursor, a typed character): only
  // they are drawn.  Anything more is the whole picture, and so is a view
  // scrolled back, whose indicator the cells would cover.
  const bool cells = cells_ok && !moved && view_.live() && ChangedCells(shown_, video, p.blink_on, p.cells);
  p.change = cells ? Change::kCells : Change::kWhole;
  if (!cells) p.cells.clear();
  Remember(shown_, video, p.blink_on);
  shown_back_ = view_.back();
  shown_kept_ = p.kept_rows;
  blinking_ = counts;
  return p;
}

void RenderPicture(const Presenter::Picture& picture, Frame& frame) {
  switch (picture.change) {
    case Presenter::Change::kNothing:
      break;
    case Presenter::Change::kCells:
      RenderTextCells(picture.video, picture.blink_on, picture.cells, frame);
      break;
    case Presenter::Change::kWhole:
      RenderFrame(picture.video, picture.blink_on, frame);
      if (picture.scrolled_back)
        DrawScrollIndicator(frame, picture.back, picture.kept_rows, picture.video.rows);
      break;
  }
}

bool HasBlinkingText(const VideoState& video) {
  if (video.mode == kGraphicsMode) return false;
  for (int i = 1; i < video.rows * kTextRowBytes; i += kTextCellBytes) {
    if (Blinks(video.text[i])) return true;
  }
  return false;
}
