// The window display: an SDL2 window showing the VGA picture as a 4:3
// monitor showed it, and the PC keyboard read from the window's key events.
// The mouse wheel and Shift+PgUp / Shift+PgDn scroll the view back through
// the rows the scrollback kept.
//
// The presenter decides what shows and what changed; the window's surface
// puts that on the screen (window_surface.cpp).  Its parts: opening SDL's
// video (window_video.cpp), the sleep while the program waits
// (window_wait.cpp), full screen (window_full_screen.cpp) and screenshots
// (window_screenshot.cpp).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "held_keys.h"
#include "host_displays.h"
#include "monotonic_clock.h"
#include "piece_title.h"
#include "presenter.h"
#include "scroll_view.h"
#include "vga_render.h"
#include "window_full_screen.h"
#include "window_keys.h"
#include "window_screenshot.h"
#include "window_surface.h"
#include "window_video.h"
#include "window_wait.h"
#include "x11_errors.h"

namespace {

// How long the title names a screenshot just taken.
constexpr int64_t kScreenshotTitleNs = 3000 * kNsPerMs;

// True for a text screen with anything on it: a blank screen (where the
// intros and most programs end) is not worth holding.
bool ShowsText(const VideoState& video) {
  if (video.mode == kGraphicsMode) return false;
  for (int i = 0; i < video.rows * kTextColumns; ++i) {
    const uint8_t code = video.text[i * kTextCellBytes];
    const uint8_t attribute = video.text[i * kTextCellBytes + 1];
    if ((code != ' ' && code != 0 && code != 255) || (attribute & 0x70) != 0) return true;
  }
  return false;
}

class WindowDisplay : public Display {
 public:
  WindowDisplay(ScaleMode scale, std::string start_directory)
      : scale_(scale), start_directory_(std::move(start_directory)), surface_(scale) {}

  bool Open(std::string& error) {
    if (!OpenVideo(error)) return false;
    video_open_ = true;
    // Sized for the desktop's usable area (without its panels).
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    int w = 0, h = 0;
    OpeningWindowSize(usable.w, usable.h, scale_, w, h);
    window_ = SDL_CreateWindow(ProgramName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
      error = "cannot open a window: " + QuoteForMessage(SDL_GetError());
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    on_x11_ = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    KeepRunningWhenLost(window_);
    surface_.Open(window_);
    waker_.Open(window_);
    presenter_.Start(MonotonicNs());
    return true;
  }

  ~WindowDisplay() override { shutdown(); }

  // The piece's title while one with a record is shown, else the
  // program's name.
  std::string WindowTitle() const {
    return piece_title_.text().empty() ? ProgramName() : piece_title_.text();
  }

  bool real_time() const override { return true; }

  void present() override {
    if (!window_ || LeaveLostConnection()) return;
    if (title_until_ns_ && MonotonicNs() >= title_until_ns_) {
      title_until_ns_ = 0;
      SDL_SetWindowTitle(window_, WindowTitle().c_str());
    }
    // The title names the piece shown while it is open.
    if (piece_title_.Update() && !title_until_ns_) SDL_SetWindowTitle(window_, WindowTitle().c_str());
    const Presenter::Picture& picture = presenter_.Present(MonotonicNs(), CurrentVideo(), CurrentScrollback(),
                                                           ScrollbackRow, surface_.TakesCells());
    RenderPicture(picture, frame_);
    if (picture.change == Presenter::Change::kCells) {
      surface_.DrawCells(frame_, picture.cells, TextCellHeight(picture.video));
    } else if (picture.change == Presenter::Change::kWhole) {
      surface_.Draw(frame_);
    }
    surface_.Resend();
  }

  void poll() override {
    if (!window_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    LeaveLostConnection();
    held_.Deliver();
  }

  void wait(int milliseconds) override {
    WaitUntil(MonotonicNs() + static_cast<int64_t>(milliseconds) * kNsPerMs);
  }

  bool wait_exactly(int64_t nanoseconds) override {
    if (!window_ || !waker_.exact()) return false;
    WaitUntil(MonotonicNs() + nanoseconds);
    return true;
  }

  void wake() override { waker_.Wake(); }

  void shutdown() override {
    // A connection lost where the window was not looking (while it
    // opened, or on SDL's second connection, where Xlib ends the process
    // and its exit handlers come here) is left as it is too, its loss
    // told already.
    if (LossTold()) DropWindow();
    // The run may have ended before the window display looked at a loss:
    // the end of a session kills the program and its desktop together,
    // and the signal can be taken first.  Closing the window over the dead
    // connection would wait on it for ever, or close SDL's second
    // connection, which makes Xlib end the process with status 1; the
    // server is asked first, and a lost connection is left and told as
    // anywhere else.
    if (window_ && !ConnectionAnswers(window_)) LeaveLostConnection();
    // A run ended by the host (a signal) closes at once, as a scripted
    // one does.
    if (window_ && !closed_ && !HostRunScripted() && !HostEndRequested() && ShowsText(CurrentVideo()))
      HoldLastScreen();
    // No wake reaches SDL once it closes.
    waker_.StopWakes();
    // Everything is marked closed before it is closed: an X error while
    // SDL closes makes Xlib end the process, and the exit handlers must not
    // close the same things a second time.
    SDL_Window* window = std::exchange(window_, nullptr);
    const bool video_open = std::exchange(video_open_, false);
    surface_.Close(true);
    if (window) SDL_DestroyWindow(window);
    if (video_open) CloseVideo();
    waker_.Close();
  }

 private:
  // Once the connection to the X server is lost the window is dropped
  // without a word to SDL or to Xlib, whose closing would wait for the
  // server forever, and the run ends as when the window is closed; the
  // process ends soon after, which frees the rest.  True when the
  // connection is lost.
  bool LeaveLostConnection() {
    if (!ConnectionLost()) return false;
    if (!window_) return true;
    DropWindow();
    closed_ = true;
    HostCloseRequested();
    std::fprintf(stderr, "%s: the connection to the desktop was lost\n", ProgramName().c_str());
    return true;
  }

  void DropWindow() {
    window_ = nullptr;
    video_open_ = false;
    surface_.Close(false);
  }

  // The window's picture must be drawn whole again.
  void Resized() {
    surface_.Resized();
    presenter_.Forget();
  }

  // Waits until `deadline` (on MonotonicNs), taking the window's events,
  // and ends early once a key for the program or a close came.  The
  // picture is shown again only when something in it is due to change.
  void WaitUntil(int64_t deadline) {
    if (!window_) return;
    keys_delivered_ = false;
    for (;;) {
      if (held_.Deliver() || HostEndRequested() || LeaveLostConnection()) return;
      const int64_t now = MonotonicNs();
      if (now >= deadline) return;
      // Wake at the next blink toggle too when something blinks, so the
      // cursor keeps blinking while the program waits.
      int64_t until = presenter_.WakeAt(now, deadline);
      if (title_until_ns_) until = std::min(until, std::max(title_until_ns_, now));
      WaitForEvents(now, until);
      if (LeaveLostConnection()) return;
      present();
      if (keys_delivered_ || closed_) return;
    }
  }

  // Takes the events that have come, or when none has, sleeps until one
  // comes or `until`.  On X11 that is one pass over SDL's events and one
  // sleep on the server's connection, to the nanosecond: SDL's own wait
  // counts in whole milliseconds (a second wake for the rest of a wait)
  // and passes over its events two and three times a wake.  SDL has read
  // all the server sent once a pass finds its queue empty, so a
  // connection with nothing to read means no event is waiting.
  void WaitForEvents(int64_t now, int64_t until) {
    SDL_Event event;
    if (!waker_.exact()) {
      const int timeout = static_cast<int>(std::max<int64_t>((until - now + kNsPerMs - 1) / kNsPerMs, 1));
      if (SDL_WaitEventTimeout(&event, timeout)) {
        Handle(event);
        poll();
      }
      return;
    }
    bool any = false;
    while (SDL_PollEvent(&event)) {
      Handle(event);
      any = true;
    }
    if (any || until <= now) return;
    waker_.SleepUntil(until);
  }

  // The program has ended, but its last screen stays on display, as DOS
  // left it under the prompt, until the user presses a key or closes the
  // window.  Runs driven by a script end at once.
  void HoldLastScreen() {
    title_until_ns_ = 0;
    const std::string title = ProgramName() + " (ended: press a key to close)";
    SDL_SetWindowTitle(window_, title.c_str());
    present();
    for (;;) {
      // A desktop gone under the held screen ends the hold as a close does.
      if (HostEndRequested() || ConnectionLost()) return;
      SDL_Event event;
      // Shown again at each blink toggle, so the cursor keeps blinking.
      const int64_t now = MonotonicNs();
      const int timeout = static_cast<int>((presenter_.NextToggle(now) - now + kNsPerMs - 1) / kNsPerMs);
      if (!SDL_WaitEventTimeout(&event, timeout)) {
        present();
        continue;
      }
      if (event.type == SDL_QUIT) return;
      if (event.type == SDL_KEYDOWN && !IsModifierKey(event.key.keysym.sym)) {
        // The kept rows can still be looked through; any other key closes.
        const SDL_Keysym& keysym = event.key.keysym;
        const bool paging =
            (keysym.mod & KMOD_SHIFT) && (keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN);
        const int page = CurrentVideo().rows;
        if (!paging || !ScrollBack(keysym.sym == SDLK_PAGEUP ? page : -page)) return;
      }
      if (event.type == SDL_MOUSEWHEEL) Handle(event);
      if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        Handle(event);
      }
      present();
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        HostCloseRequested();
        break;
      case SDL_WINDOWEVENT:
        full_screen_.NoteAnswer(window_);
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          closed_ = true;
          HostCloseRequested();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // The window's surface is a new one: draw it all again.
          Resized();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          surface_.Exposed();
        }
        if (surface_.NoteShownSize()) presenter_.Forget();
        break;
      case SDL_KEYDOWN:
        Key(event.key.keysym);
        break;
      case SDL_MOUSEWHEEL: {
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        // Away from the person is back through the kept rows.
        if (notches != 0) ScrollBack(static_cast<int64_t>(notches) * ScrollView::kRowsPerNotch);
        break;
      }
      default:
        break;
    }
  }

  // Scrolls the view `rows` back through the kept rows (forward when
  // negative); nothing when no rows are kept.  False when nothing is kept.
  bool ScrollBack(int64_t rows) {
    const ScrollbackState kept = CurrentScrollback();
    if (kept.rows == 0 || CurrentVideo().mode == kGraphicsMode) return false;
    presenter_.view().Scroll(rows, kept);
    return true;
  }

  void Key(const SDL_Keysym& keysym) {
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    ScrollView& view = presenter_.view();
    // Shift+PgUp and Shift+PgDn page through the kept rows while the view
    // takes them; otherwise (no rows kept, or Shift+PgDn on the live view)
    // they reach the program as the PgUp and PgDn a PC gives for them.
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    if (shift && !alt && !ctrl && (keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN)) {
      const bool up = keysym.sym == SDLK_PAGEUP;
      const VideoState video = CurrentVideo();
      if (view.TakesPageKey(up, CurrentScrollback(), video) && ScrollBack(up ? video.rows : -video.rows))
        return;
    }
    if (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) {
      full_screen_.Toggle(window_, on_x11_);
      Resized();
      return;
    }
    // Ctrl+F5 is the host's: the programs would take it as an extended key
    // that none of them reads.
    if (ctrl && !alt && keysym.sym == SDLK_F5) {
      TakeScreenshot();
      return;
    }
    if (ctrl && (keysym.scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_PAUSE)) {
      view.ReturnToLive();
      held_.PressCtrlBreak();
      keys_delivered_ = true;
      return;
    }
    const BiosKey key = TranslateKey(keysym);
    if (!key.valid) return;
    // A key for the program brings the live screen back, and goes on to
    // the program.
    view.ReturnToLive();
    held_.Press(key.ascii, key.scan);
    keys_delivered_ = true;
  }

  // Writes the picture as the window shows it (the frame last drawn, in
  // its blink phase, scaled to the picture's area at the window's size
  // now) and says so in the title for a moment.
  void TakeScreenshot() {
    if (frame_.rgb.empty()) RenderFrame(CurrentVideo(), presenter_.BlinkOn(MonotonicNs()), frame_);
    Frame shot;
    ScaleForScreenshot(frame_, surface_.ShownArea(), shot);
    SDL_SetWindowTitle(window_, SaveScreenshot(shot, start_directory_).c_str());
    title_until_ns_ = MonotonicNs() + kScreenshotTitleNs;
  }

  ScaleMode scale_;
  std::string start_directory_;  // where the screenshots go first
  bool on_x11_ = false;
  WindowFullScreen full_screen_;
  int64_t title_until_ns_ = 0;  // when the title goes back to the program's name
  PieceTitle piece_title_;      // the piece's title while one is shown
  SDL_Window* window_ = nullptr;
  WindowSurface surface_;
  HeldKeys held_;
  bool video_open_ = false;
  bool keys_delivered_ = false;
  bool closed_ = false;
  WindowWaker waker_;
  Presenter presenter_;
  Frame frame_;  // the picture presented last
};

}  // namespace

std::unique_ptr<Display> CreateWindowDisplay(ScaleMode scale, const std::string& start_directory,
                                             std::string& error) {
  auto display = std::make_unique<WindowDisplay>(scale, start_directory);
  if (!display->Open(error)) return nullptr;
  return display;
}
