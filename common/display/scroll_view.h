// The view of a display scrolled back through the scrollback: the rows it
// shows are kept rows and, below them, the top of the live screen.  While
// the view is back the program runs on unseen; the rows that then leave
// the screen push the view back with them, so that it stays on the rows
// the person is reading.  A new history (a mode set) returns it to the
// live screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host.h"
#include "vga_render.h"

class ScrollView {
 public:
  // The rows a notch of the mouse wheel scrolls the view by.
  static constexpr int kRowsPerNotch = 3;

  // True while the view shows the live screen.
  bool live() const { return back_ == 0; }
  // How many rows above the live screen's top row the view's top row is.
  size_t back() const { return back_; }

  // Takes in what the scrollback holds now.
  void Follow(const ScrollbackState& kept);
  // Moves the view `rows` further back (forward when negative), within
  // the kept rows; at the bottom it is live again.
  void Scroll(int64_t rows, const ScrollbackState& kept);
  void ReturnToLive() { back_ = 0; }
  // Whether Shift+PgUp (`up`) or Shift+PgDn moves the view by a screen
  // rather than reaching the program as the PgUp or PgDn a PC gives for
  // it: Shift+PgUp while rows are kept, Shift+PgDn while the view is back
  // (on the live screen there is nothing to come forward to).  Never in
  // the picture mode, which keeps no rows to show.
  bool TakesPageKey(bool up, const ScrollbackState& kept, const VideoState& video);

  // The picture the view shows of `video`: `video` itself when live (or in
  // the picture mode), else its rows made of kept rows (`row(i)`, 0 the
  // oldest of `kept`) and the top of the screen, with the cursor hidden.
  // The result points into this view until the next call.
  VideoState Compose(const VideoState& video, const ScrollbackState& kept, const uint8_t* (*row)(size_t));

  // Where the thin indicator's thumb stands on a bar `height` long: the
  // first and one past the last of its units, in proportion to the view's
  // rows (`visible` of them) among all the rows there are to see.
  static void Thumb(size_t back, size_t kept_rows, int visible, int height, int& first, int& end);
  // The indicator's width in dots, at the frame's right edge.
  static constexpr int kIndicatorDots = 4;

 private:
  size_t back_ = 0;
  uint64_t history_ = 0;
  uint64_t total_ = 0;
  std::vector<uint8_t> cells_;
};

// Draws the scrolled-back view's indicator over `frame`: a bar
// ScrollView::kIndicatorDots wide at its right edge, the thumb light where
// the view stands among all the rows there are to see, on a dark track.
void DrawScrollIndicator(Frame& frame, size_t back, size_t kept_rows, int visible);
