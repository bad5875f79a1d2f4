// Alt+Enter in the window: full screen when the window is not, back when
// it is, whatever the desktop holds (a window manager that keeps the
// state and may change it by itself, or none at all).
#pragma once

#include <SDL.h>

#include <cstdint>

class WindowFullScreen {
 public:
  // Full screen when the window is not, back when it is.  The window's
  // picture is to be drawn whole again afterwards.
  void Toggle(SDL_Window* window, bool on_x11);
  // Notes whether the window manager has answered the last Toggle: it
  // answers with the state asked for, and what it does after that is its
  // own.  Looked at after each request and each event of the window.
  void NoteAnswer(SDL_Window* window);

 private:
  // Full screen where nothing on the desktop makes one: the window moved
  // and sized to its screen, or back to where it was and its size.
  void CoverScreen(SDL_Window* window, bool cover);

  int windowed_width_ = 0, windowed_height_ = 0;  // the size before full screen
  bool covering_ = false;                         // the window covers the screen by itself
  SDL_Rect covered_{0, 0, 0, 0};                  // and where it was before, at what size
  bool asked_full_ = false;                       // what the last Toggle asked for
  int64_t asked_ns_ = 0;                          // and when
  bool answered_ = true;                          // the window manager has done it
};
