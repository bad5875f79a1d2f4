// What a display shows at a moment, decided once for the window, the
// terminal, the page and the recorder: the video state, or the view
// scrolled back through the kept rows; the blink phase at a moment of the
// caller's clock; and what changed since the picture presented last
// (nothing, a few text cells, or the whole picture).  Each of them is a
// backend that turns the answer into pixels, terminal bytes or encoded
// frames.
//
// Blinking characters and the cursor show for 16 frames of the VGA's
// 70.086 Hz, then hide for 16, counted from the presenter's start.  A
// phase counts only while something on the screen blinks, so a still
// screen is presented once.  Where the cursor is drawn into the picture
// its blink counts; a terminal blinks its own cursor, so there only
// blinking characters do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host.h"
#include "scroll_view.h"
#include "shown_state.h"
#include "vga_render.h"

// Whose cursor blinks in the picture.
enum class CursorBlink {
  kDrawn,     // the picture draws the VGA's cursor, blinking with the characters
  kTerminal,  // the terminal shows (and blinks) a cursor of its own
};

class Presenter {
 public:
  // What a backend draws for a presentation.
  enum class Change {
    kNothing,  // the picture shown is still right
    kCells,    // only the text cells listed changed
    kWhole,    // anything more: the whole picture
  };

  struct Picture {
    Change change = Change::kNothing;
    VideoState video;        // what shows: the live screen or the view scrolled back
    bool blink_on = true;    // the blink phase to draw it in
    std::vector<int> cells;  // with kCells, each changed cell as row * 80 + column
    // While the view is scrolled back: how far, among how many kept rows,
    // for its indicator.
    bool scrolled_back = false;
    size_t back = 0, kept_rows = 0;
  };

  explicit Presenter(CursorBlink cursor = CursorBlink::kDrawn, int64_t start_ns = 0)
      : cursor_(cursor), start_ns_(start_ns) {}

  // Counts the blink from `start_ns` of the caller's clock.
  void Start(int64_t start_ns) { start_ns_ = start_ns; }

  // The blink signal's phase at `now_ns`: on for the first 16 frames from
  // the start, off for the next 16, and so on.
  bool BlinkOn(int64_t now_ns) const;
  // The first moment after `now_ns` at which the phase changes.
  int64_t NextToggle(int64_t now_ns) const;
  // True when the picture presented last blinks: a display waiting for
  // something else wakes at the toggles to present it again.
  bool blinking() const { return blinking_; }
  // When a display that waits until `deadline` is to wake: at the next
  // toggle when the picture blinks and that comes first, else at the
  // deadline.
  int64_t WakeAt(int64_t now_ns, int64_t deadline) const;
  // True when the blink phase changes the picture of `video`.
  bool BlinkCounts(const VideoState& video) const;

  // The view scrolled back, which the display moves at the person's wheel
  // and keys.
  ScrollView& view() { return view_; }

  // What shows at `now_ns` of the live screen `live`, and what changed
  // since the last presentation, which it then takes as shown.  Changed
  // cells are answered only where the backend can draw cells alone into
  // what it shows (`cells_ok`), and never while the view is back.
  const Picture& Present(int64_t now_ns, const VideoState& live, bool cells_ok = false);
  // The same with the view through the kept rows `kept` (`row(i)`, 0 the
  // oldest) followed: a view that moved, or scrolled back while more rows
  // came, is a whole picture.
  const Picture& Present(int64_t now_ns, const VideoState& live, const ScrollbackState& kept,
                         const uint8_t* (*row)(size_t), bool cells_ok = false);

  // What the backend shows is no longer what was presented (a new size, a
  // cleared screen, something of its own drawn over it): the next
  // presentation is a whole picture.
  void Forget() { shown_.valid = false; }

 private:
  const Picture& Decide(int64_t now_ns, const VideoState& video, bool moved, bool cells_ok);

  CursorBlink cursor_;
  int64_t start_ns_;
  bool blinking_ = false;
  ShownState shown_;
  ScrollView view_;
  // Where the view stood among how many kept rows when last presented.
  size_t shown_back_ = 0, shown_kept_ = 0;
  Picture picture_;
};

// Draws a presentation into `frame`, which holds the picture presented
// before it: the changed cells alone, or the whole frame with the
// scrolled-back view's indicator.  Nothing for Change::kNothing.
void RenderPicture(const Presenter::Picture& picture, Frame& frame);

// True when the text screen holds a character with the blink bit set.
bool HasBlinkingText(const VideoState& video);
