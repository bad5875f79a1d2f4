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

class ScrollView {
 public:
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

  // The picture the view shows of `video`: `video` itself when live (or in
  // the picture mode), else its rows made of kept rows (`row(i)`, 0 the
  // oldest of `kept`) and the top of the screen, with the cursor hidden.
  // The result points into this view until the next call.
  VideoState Compose(const VideoState& video, const ScrollbackState& kept, const uint8_t* (*row)(size_t));

  // Where the thin indicator's thumb stands on a bar `height` long: the
  // first and one past the last of its units, in proportion to the view's
  // rows (`visible` of them) among all the rows there are to see.
  static void Thumb(size_t back, size_t kept_rows, int visible, int height, int& first, int& end);

 private:
  size_t back_ = 0;
  uint64_t history_ = 0;
  uint64_t total_ = 0;
  std::vector<uint8_t> cells_;
};
