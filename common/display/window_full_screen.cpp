// The window's full screen.
#include "window_full_screen.h"

#include <algorithm>

#include "monotonic_clock.h"
#include "x11_window_state.h"

namespace {

// How long the window manager may take to answer a change of full
// screen before the state it holds counts again as the window's own.
constexpr int64_t kFullScreenAnswerNs = 1000 * kNsPerMs;

}  // namespace

// What the window is comes from the window manager where one keeps it: it
// may have changed the state by itself (its own key or menu), which SDL's
// flag does not follow, and a press would then ask for what already
// holds.  A press that comes before the window manager has answered the
// one before it flips the state that one asked for.
void WindowFullScreen::Toggle(SDL_Window* window, bool on_x11) {
  const bool sdl_full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  bool full = sdl_full;
  const FullScreenState held = WindowManagerFullScreen(window);
  // With nothing on an X desktop that keeps a full screen (no window
  // manager, or one that knows none), a request for one would go
  // unanswered: the window covers the screen itself.
  if (held == FullScreenState::kUnknown && !sdl_full && on_x11) {
    CoverScreen(window, !covering_);
    return;
  }
  if (held != FullScreenState::kUnknown) {
    const bool held_full = held == FullScreenState::kFullScreen;
    const bool answered =
        answered_ || held_full == asked_full_ || MonotonicNs() - asked_ns_ >= kFullScreenAnswerNs;
    full = answered ? held_full : asked_full_;
  }
  if (full != sdl_full) {
    // SDL asks for nothing it believes holds: first tell it what does.
    // A full screen the window manager chose keeps no size of ours to
    // go back to; the window manager restores its own.
    SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (full) windowed_width_ = windowed_height_ = 0;
  }
  if (!full) SDL_GetWindowSize(window, &windowed_width_, &windowed_height_);
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  asked_full_ = !full;
  asked_ns_ = MonotonicNs();
  answered_ = false;
  NoteAnswer(window);
  // Back from full screen the window takes its size before it again,
  // by name: where nothing on the desktop honoured the full screen (no
  // window manager), SDL would otherwise keep drawing for the screen's
  // size into a window that never grew.
  if (full && windowed_width_ > 0) SDL_SetWindowSize(window, windowed_width_, windowed_height_);
}

// With no window manager the X server does both at once.
void WindowFullScreen::CoverScreen(SDL_Window* window, bool cover) {
  if (cover) {
    SDL_Rect screen{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &screen) != 0) return;
    SDL_GetWindowPosition(window, &covered_.x, &covered_.y);
    SDL_GetWindowSize(window, &covered_.w, &covered_.h);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
  } else {
    SDL_SetWindowSize(window, covered_.w, covered_.h);
    SDL_SetWindowPosition(window, covered_.x, covered_.y);
  }
  covering_ = cover;
}

void WindowFullScreen::NoteAnswer(SDL_Window* window) {
  if (answered_) return;
  const FullScreenState held = WindowManagerFullScreen(window);
  answered_ = held != FullScreenState::kUnknown && (held == FullScreenState::kFullScreen) == asked_full_;
}
