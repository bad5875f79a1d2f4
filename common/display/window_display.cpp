// The window display: an SDL2 window showing the VGA picture as a 4:3
// monitor showed it, and the PC keyboard read from the window's key events.
// The mouse wheel and Shift+PgUp / Shift+PgDn scroll the view back through
// the rows the scrollback kept.
//
// The picture is drawn by the processor into the window's surface and
// only the lines that changed are sent to the screen, so a blinking cursor
// or a still screen costs next to nothing.  Blinking characters and the
// cursor toggle every 16 frames of the VGA's 70.086 Hz, taken from the
// clock.
#include <SDL.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "held_keys.h"
#include "host_displays.h"
#include "monotonic_clock.h"
#include "output_file.h"
#include "piece_title.h"
#include "scroll_view.h"
#include "shown_state.h"
#include "user_pictures.h"
#include "vga_render.h"
#include "window_keys.h"
#include "window_picture.h"
#include "x11_errors.h"
#include "x11_window_state.h"

namespace {

constexpr char kNoDesktop[] = "no desktop to open a window on: try --display=terminal";

// SDL's video drivers that show nothing to anybody: they stand in for a
// desktop on servers and in tests.  SDL falls back on one of them when no
// desktop answers (a stale DISPLAY, say), so they count only when
// SDL_VIDEODRIVER names them.
bool ShowsNothing(const char* driver) {
  for (const char* name : {"offscreen", "dummy", "evdev"}) {
    if (strcasecmp(driver, name) == 0) return true;
  }
  return false;
}

// True when SDL_VIDEODRIVER (one name, or several separated by commas)
// names this driver.
bool AskedFor(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (!wanted) return false;
  const std::string_view list(wanted);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string name(list.substr(start, comma - start));
    if (strcasecmp(name.c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}

// Closes SDL's video, and with nothing else of SDL in use its own
// connections (the desktop bus among them) too.
void CloseVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Opens SDL's video on a driver that someone can see; false with `error`
// set when there is none.
bool OpenVideo(std::string& error) {
  // Signals keep their ordinary effect: SDL would otherwise turn them into
  // a close request that only a polling program would notice.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  IgnoreMessagesToClosedWindows();
  NoticeLostConnections(ProgramName());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "cannot open a window: " + QuoteForMessage(SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (ShowsNothing(driver) && !AskedFor(driver))) {
    CloseVideo();
    error = kNoDesktop;
    return false;
  }
  // On X11 the picture goes straight to the window system through shared
  // memory: a framebuffer kept in a GPU texture would be uploaded whole for
  // every changed line, and costs much more where the GPU is emulated.
  // Other window systems have only the texture framebuffer.
  if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return true;
}

// How long the window manager may take to answer a change of full
// screen before the state it holds counts again as the window's own.
constexpr int64_t kFullScreenAnswerNs = 1000 * kNsPerMs;

// How long the title names a screenshot just taken.
constexpr int64_t kScreenshotTitleNs = 3000 * kNsPerMs;

class WindowDisplay : public Display {
 public:
  explicit WindowDisplay(ScaleMode scale) : scale_(scale) {}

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
    connection_ = EventConnectionOf(window_);
    sender_ready_ = sender_.Open(window_);
    if (connection_ >= 0) timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    start_ns_ = MonotonicNs();
    {
      std::lock_guard<std::mutex> lock(wake_lock_);
      wake_event_ = SDL_RegisterEvents(1);
      if (timer_ >= 0) wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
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
    const ScrollbackState kept = CurrentScrollback();
    view_.Follow(kept);
    const VideoState video = view_.Compose(CurrentVideo(), kept, ScrollbackRow);
    // Without anything blinking the phase does not count, so a still
    // screen is never drawn again.
    const bool blink_on = BlinkOn() || !BlinkMatters(video);
    const bool moved = view_.back() != shown_back_ || (!view_.live() && kept.rows != shown_kept_);
    if (SameAsShown(shown_, video, blink_on) && !moved) {
      if (resend_) {
        SDL_UpdateWindowSurface(window_);
        resend_ = false;
      }
      return;
    }
    // A few cells changed (a spinner, the cursor, a typed character): only
    // they are drawn and sent.  Anything more draws the whole frame, and
    // so does a view scrolled back, whose indicator the cells would cover.
    const bool cells_only = view_.live() && !moved && !resized_ && picture_ &&
                            previous_.width == kTextFrameWidth && previous_.height == kTextFrameHeight &&
                            ChangedCells(shown_, video, blink_on, cells_);
    if (cells_only) {
      RenderTextCells(video, blink_on, cells_, frame_);
      Remember(shown_, video, blink_on);
      blinking_ = BlinkMatters(video);
      DrawCells(video);
    } else {
      RenderFrame(video, blink_on, frame_);
      if (!view_.live()) DrawScrollIndicator(frame_, view_.back(), kept.rows, video.rows);
      shown_back_ = view_.back();
      shown_kept_ = kept.rows;
      Remember(shown_, video, blink_on);
      blinking_ = BlinkMatters(video);
      Draw();
    }
    if (resend_) {
      SDL_UpdateWindowSurface(window_);
      resend_ = false;
    }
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
    if (!window_ || connection_ < 0 || timer_ < 0 || wake_fd_ < 0) return false;
    WaitUntil(MonotonicNs() + nanoseconds);
    return true;
  }

  // An event of the window's own kind, which SDL's wait takes as any other,
  // and a count on the descriptor that the wait on the X connection
  // watches beside it.
  void wake() override {
    std::lock_guard<std::mutex> lock(wake_lock_);
    if (wake_fd_ >= 0) {
      const uint64_t one = 1;
      if (write(wake_fd_, &one, sizeof one) < 0) {
        // Full already: the wait wakes all the same.
      }
    }
    if (wake_event_ == static_cast<Uint32>(-1) || wake_event_ == 0) return;
    // The wait on the X connection watches the count; SDL's event would
    // also write to SDL's second connection to the desktop, which, once
    // the desktop is gone, ends the process before the run can end.
    if ((connection_ >= 0 && timer_ >= 0 && wake_fd_ >= 0) || ConnectionLost()) return;
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }

  void shutdown() override {
    // A connection lost where the window was not looking (while it
    // opened, or on SDL's second connection, where Xlib ends the process
    // and its exit handlers come here) is left as it is too.
    if (ConnectionLost()) DropWindow();
    // A run ended by the host (a signal) closes at once, as a scripted
    // one does.
    if (window_ && !closed_ && !HostRunScripted() && !HostEndRequested() && ShowsText(CurrentVideo()))
      HoldLastScreen();
    {
      // No wake reaches SDL once it closes.
      std::lock_guard<std::mutex> lock(wake_lock_);
      wake_event_ = 0;
      if (wake_fd_ >= 0) ::close(std::exchange(wake_fd_, -1));
    }
    // Everything is marked closed before it is closed: an X error while
    // SDL closes makes Xlib end the process, and the exit handlers must not
    // close the same things a second time.
    SDL_Surface* picture = std::exchange(picture_, nullptr);
    SDL_Window* window = std::exchange(window_, nullptr);
    sender_ready_ = false;
    sender_.Close();
    const bool video_open = std::exchange(video_open_, false);
    if (picture) SDL_FreeSurface(picture);
    if (window) SDL_DestroyWindow(window);
    if (video_open) CloseVideo();
    if (timer_ >= 0) ::close(std::exchange(timer_, -1));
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
    sender_ready_ = false;
  }

  bool BlinkOn() const { return ((MonotonicNs() - start_ns_) / kBlinkPeriodNs) % 2 == 0; }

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
      const int64_t toggle = start_ns_ + ((now - start_ns_) / kBlinkPeriodNs + 1) * kBlinkPeriodNs;
      int64_t until = blinking_ ? std::min(deadline, toggle) : deadline;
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
  // connection with nothing to read means no event is waiting.  The
  // moment is a timer's: a timeout of poll's own may end late by a
  // thousandth of its length (6 ms in a 6-second wait), which would make
  // a program that waits and then looks for the next retrace miss it.
  void WaitForEvents(int64_t now, int64_t until) {
    SDL_Event event;
    if (connection_ < 0 || timer_ < 0 || wake_fd_ < 0) {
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
    itimerspec moment{};
    moment.it_value = {static_cast<time_t>(until / kNsPerSecond), static_cast<long>(until % kNsPerSecond)};
    if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &moment, nullptr) != 0) return;
    // The wake's count is left: every wait after it ends at once too.
    pollfd sources[3] = {{connection_, POLLIN, 0}, {timer_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    ::poll(sources, 3, -1);
  }

  // Puts the new frame on the window: the whole picture after a resize or a
  // change of frame size, otherwise only the lines that differ from the
  // frame shown before.
  void Draw() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const bool whole =
        resized_ || !picture_ || previous_.width != frame_.width || previous_.height != frame_.height;
    if (whole) {
      resized_ = false;
      ShownSize(surface, shown_width_, shown_height_);
      area_ = PictureAreaIn(shown_width_, shown_height_, scale_);
      if (picture_) SDL_FreeSurface(picture_);
      const Uint32 format = surface->format->BytesPerPixel == 4 ? surface->format->format
                                                                : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
      picture_ = SDL_CreateRGBSurfaceWithFormat(0, area_.width, area_.height, 32, format);
      if (!picture_) return;
      layout_ = PixelLayout{picture_->format->Rshift, picture_->format->Gshift, picture_->format->Bshift};
    }
    int first = 0, last = frame_.height - 1;
    if (!whole) {
      const size_t line_bytes = static_cast<size_t>(frame_.width) * 3;
      while (first <= last && std::memcmp(frame_.rgb.data() + first * line_bytes,
                                          previous_.rgb.data() + first * line_bytes, line_bytes) == 0) {
        ++first;
      }
      while (last >= first && std::memcmp(frame_.rgb.data() + last * line_bytes,
                                          previous_.rgb.data() + last * line_bytes, line_bytes) == 0) {
        --last;
      }
      if (first > last) return;
    }
    previous_.width = frame_.width;
    previous_.height = frame_.height;
    previous_.rgb = frame_.rgb;

    int out_first = 0, out_last = 0;
    scaler_.OutputLines(frame_.height, area_.height, first, last, out_first, out_last);
    if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
    scaler_.Scale(frame_, area_.width, area_.height, out_first, out_last,
                  static_cast<uint32_t*>(picture_->pixels), picture_->pitch, layout_);
    if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
    SDL_Rect from{0, out_first, area_.width, out_last - out_first + 1};
    SDL_Rect to{area_.x, area_.y + out_first, area_.width, out_last - out_first + 1};
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_BlitSurface(picture_, &from, surface, &to);
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, &to, 1);
    }
    resend_ = false;
  }

  // The size of the window as it shows on the screen, within its surface:
  // the picture fits that, whatever full screen the desktop granted.  SDL
  // sizes the surface for a full screen it asked for at once, before the
  // window manager has made it (and where none runs, for good).
  void ShownSize(const SDL_Surface* surface, int& width, int& height) const {
    width = surface->w;
    height = surface->h;
    int shown_width = 0, shown_height = 0;
    if (X11WindowSize(window_, shown_width, shown_height)) {
      width = std::max(1, std::min(width, shown_width));
      height = std::max(1, std::min(height, shown_height));
    }
  }

  // After an event of the window: draws it all again when what shows of
  // it is no longer the size the picture was drawn for (the window
  // manager granted a full screen, or gave one back, after SDL had taken
  // it as done).
  void NoteShownSize() {
    if (resized_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    int width = 0, height = 0;
    ShownSize(surface, width, height);
    if (width != shown_width_ || height != shown_height_) {
      resized_ = true;
      shown_.valid = false;
    }
  }

  // Puts the changed cells of the frame on the window: the rectangle that
  // holds them all, scaled and sent alone.  The frame the window shows
  // takes the cells' dots as well.
  void DrawCells(const VideoState& video) {
    if (cells_.empty()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const int cell_height = video.char_height == 8 ? 8 : 16;
    int first_row = kTextFrameHeight, last_row = -1, first_column = kTextColumns, last_column = -1;
    constexpr size_t kLineBytes = kTextFrameWidth * 3;
    for (const int cell : cells_) {
      const int row = cell / kTextColumns, column = cell % kTextColumns;
      if (row * cell_height >= kTextFrameHeight) continue;
      first_row = std::min(first_row, row);
      last_row = std::max(last_row, row);
      first_column = std::min(first_column, column);
      last_column = std::max(last_column, column);
      for (int line = row * cell_height; line < (row + 1) * cell_height; ++line) {
        const size_t at = line * kLineBytes + column * kCellDots * 3;
        std::memcpy(previous_.rgb.data() + at, frame_.rgb.data() + at, kCellDots * 3);
      }
    }
    if (last_row < 0) return;
    int out_first = 0, out_last = 0, out_left = 0, out_right = 0;
    scaler_.OutputLines(frame_.height, area_.height, first_row * cell_height,
                        (last_row + 1) * cell_height - 1, out_first, out_last);
    scaler_.OutputColumns(frame_.width, area_.width, first_column * kCellDots,
                          (last_column + 1) * kCellDots - 1, out_left, out_right);
    if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
    scaler_.ScaleArea(frame_, area_.width, area_.height, out_first, out_last, out_left, out_right,
                      static_cast<uint32_t*>(picture_->pixels), picture_->pitch, layout_);
    if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
    SDL_Rect from{out_left, out_first, out_right - out_left + 1, out_last - out_first + 1};
    SDL_Rect to{area_.x + out_left, area_.y + out_first, from.w, from.h};
    SDL_BlitSurface(picture_, &from, surface, &to);
    if (!sender_ready_ || !sender_.Send(surface, to)) SDL_UpdateWindowSurfaceRects(window_, &to, 1);
    resend_ = false;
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
      if (!SDL_WaitEventTimeout(&event, static_cast<int>(kBlinkPeriodNs / kNsPerMs))) {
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

  // True for a text screen with anything on it: a blank screen (where the
  // intros and most programs end) is not worth holding.
  static bool ShowsText(const VideoState& video) {
    if (video.mode == kGraphicsMode) return false;
    for (int i = 0; i < video.rows * kTextColumns; ++i) {
      const uint8_t code = video.text[i * kTextCellBytes];
      const uint8_t attribute = video.text[i * kTextCellBytes + 1];
      if ((code != ' ' && code != 0 && code != 255) || (attribute & 0x70) != 0) return true;
    }
    return false;
  }

  static bool IsModifierKey(SDL_Keycode key) {
    switch (key) {
      case SDLK_LSHIFT:
      case SDLK_RSHIFT:
      case SDLK_LCTRL:
      case SDLK_RCTRL:
      case SDLK_LALT:
      case SDLK_RALT:
      case SDLK_LGUI:
      case SDLK_RGUI:
      case SDLK_CAPSLOCK:
      case SDLK_NUMLOCKCLEAR:
      case SDLK_SCROLLLOCK:
        return true;
      default:
        return false;
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        HostCloseRequested();
        break;
      case SDL_WINDOWEVENT:
        NoteFullScreenAnswer();
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          closed_ = true;
          HostCloseRequested();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // The window's surface is a new one: draw it all again.
          resized_ = true;
          shown_.valid = false;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          resend_ = true;
        }
        NoteShownSize();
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
    view_.Scroll(rows, kept);
    return true;
  }

  void Key(const SDL_Keysym& keysym) {
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    // Shift+PgUp and Shift+PgDn page through the kept rows while the view
    // takes them; otherwise (no rows kept, or Shift+PgDn on the live view)
    // they reach the program as the PgUp and PgDn a PC gives for them.
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    if (shift && !alt && !ctrl && (keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN)) {
      const bool up = keysym.sym == SDLK_PAGEUP;
      const VideoState video = CurrentVideo();
      if (view_.TakesPageKey(up, CurrentScrollback(), video) && ScrollBack(up ? video.rows : -video.rows))
        return;
    }
    if (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) {
      ToggleFullScreen();
      return;
    }
    // Ctrl+F5 is the host's: the programs would take it as an extended key
    // that none of them reads.
    if (ctrl && !alt && keysym.sym == SDLK_F5) {
      TakeScreenshot();
      return;
    }
    if (ctrl && (keysym.scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_PAUSE)) {
      view_.ReturnToLive();
      held_.PressCtrlBreak();
      keys_delivered_ = true;
      return;
    }
    const BiosKey key = TranslateKey(keysym);
    if (!key.valid) return;
    // A key for the program brings the live screen back, and goes on to
    // the program.
    view_.ReturnToLive();
    held_.Press(key.ascii, key.scan);
    keys_delivered_ = true;
  }

  // Alt+Enter: full screen when the window is not, back when it is.  What
  // the window is comes from the window manager where one keeps it: it
  // may have changed the state by itself (its own key or menu), which SDL's
  // flag does not follow, and a press would then ask for what already
  // holds.  A press that comes before the window manager has answered the
  // one before it flips the state that one asked for.
  void ToggleFullScreen() {
    const bool sdl_full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    bool full = sdl_full;
    const FullScreenState held = WindowManagerFullScreen(window_);
    // With nothing on an X desktop that keeps a full screen (no window
    // manager, or one that knows none), a request for one would go
    // unanswered: the window covers the screen itself.
    if (held == FullScreenState::kUnknown && !sdl_full && on_x11_) {
      CoverScreen(!covering_);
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
      SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      if (full) windowed_width_ = windowed_height_ = 0;
    }
    if (!full) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    asked_full_ = !full;
    asked_ns_ = MonotonicNs();
    answered_ = false;
    NoteFullScreenAnswer();
    // Back from full screen the window takes its size before it again,
    // by name: where nothing on the desktop honoured the full screen (no
    // window manager), SDL would otherwise keep drawing for the screen's
    // size into a window that never grew.
    if (full && windowed_width_ > 0) SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
    resized_ = true;
    shown_.valid = false;
  }

  // Full screen where nothing on the desktop makes one: the window moved
  // and sized to its screen, or back to where it was and its size.  With
  // no window manager the X server does both at once.
  void CoverScreen(bool cover) {
    if (cover) {
      SDL_Rect screen{0, 0, 0, 0};
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) return;
      SDL_GetWindowPosition(window_, &covered_.x, &covered_.y);
      SDL_GetWindowSize(window_, &covered_.w, &covered_.h);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
    } else {
      SDL_SetWindowSize(window_, covered_.w, covered_.h);
      SDL_SetWindowPosition(window_, covered_.x, covered_.y);
    }
    covering_ = cover;
    resized_ = true;
    shown_.valid = false;
  }

  // Notes whether the window manager has answered the last Alt+Enter: it
  // answers with the state asked for, and what it does after that is its
  // own.  Looked at after each request and each event of the window.
  void NoteFullScreenAnswer() {
    if (answered_) return;
    const FullScreenState held = WindowManagerFullScreen(window_);
    answered_ = held != FullScreenState::kUnknown && (held == FullScreenState::kFullScreen) == asked_full_;
  }

  // Writes the picture as the window shows it (the frame last drawn, in
  // its blink phase, scaled to the picture's area at the window's size
  // now) to the first free numbered name in the directory the program was
  // started in, or in the user's pictures folder when that directory
  // takes no files, and says so in the title for a moment.  The name is
  // taken only by a whole picture: one that could not be written leaves no
  // file and its number free.
  void TakeScreenshot() {
    if (frame_.rgb.empty()) RenderFrame(CurrentVideo(), BlinkOn(), frame_);
    Frame shot;
    ShownPicture(shot);
    std::string error = "no free name";
    bool begun = false;
    const std::string start = PathFromStartDirectory(".");
    std::string folder, name;
    if (access(start.c_str(), W_OK | X_OK) == 0) {
      name = SaveNumbered(shot, "", begun, error);
    }
    // Where nothing could even be begun, the pictures folder serves, and
    // the title names it.
    if (name.empty() && !begun) {
      folder = ScreenshotFolder();
      if (folder.empty()) {
        error = "the start directory takes no files and there is no home folder";
      } else {
        name = SaveNumbered(shot, folder, begun, error);
      }
    }
    const std::string title = name.empty() ? ProgramName() + " (no screenshot: " + error + ")"
                                           : ProgramName() + " (screenshot " + folder + name + ")";
    SDL_SetWindowTitle(window_, title.c_str());
    title_until_ns_ = MonotonicNs() + kScreenshotTitleNs;
  }

  // The picture's area as the window shows it now, drawn from the frame by
  // the window's sharp scaler.
  void ShownPicture(Frame& shot) {
    PictureArea area = area_;
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      int width = 0, height = 0;
      ShownSize(surface, width, height);
      area = PictureAreaIn(width, height, scale_);
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height);
    PictureScaler scaler;
    scaler.Scale(frame_, area.width, area.height, 0, area.height - 1, pixels.data(), area.width * 4,
                 PixelLayout{16, 8, 0});
    shot.width = area.width;
    shot.height = area.height;
    shot.rgb.resize(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
      shot.rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
      shot.rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
      shot.rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
  }

  // The folder for screenshots when the start directory takes none: the
  // user's pictures folder where it is one the program may write in, else
  // the home folder.  Ends with a slash; empty without a home folder.
  static std::string ScreenshotFolder() {
    std::string folder = UserPicturesFolder();
    if (folder.empty()) return folder;
    struct stat st;
    const bool usable =
        stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
    if (!usable) folder = std::getenv("HOME");
    if (folder.back() != '/') folder.push_back('/');
    return folder;
  }

  // Writes `shot` under the first free PROGRAM-NNN.png in `folder` (the
  // start directory when empty) and returns the name taken, or "" with
  // `error` set.  `begun` says whether a file could be begun there at all.
  static std::string SaveNumbered(const Frame& shot, const std::string& folder, bool& begun,
                                  std::string& error) {
    OutputFile file;
    for (int number = 1; number <= 9999; ++number) {
      char candidate[64];
      std::snprintf(candidate, sizeof candidate, "%s-%03d.png", ProgramName().c_str(), number);
      const std::string path = folder.empty() ? PathFromStartDirectory(candidate) : folder + candidate;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
      if (!begun) {
        if (!file.Open(path, error)) return "";
        begun = true;
        if (!WritePng(shot, file.Stream(), error)) return "";
      }
      bool taken = false;
      if (file.CommitNew(path, taken, error)) return candidate;
      if (!taken) return "";
    }
    return "";
  }

  ScaleMode scale_;
  bool on_x11_ = false;
  int windowed_width_ = 0, windowed_height_ = 0;  // the size before full screen
  bool covering_ = false;                         // the window covers the screen by itself
  SDL_Rect covered_{0, 0, 0, 0};                  // and where it was before, at what size
  bool asked_full_ = false;                       // what the last Alt+Enter asked for
  int64_t asked_ns_ = 0;                          // and when
  bool answered_ = true;                          // the window manager has done it
  int64_t title_until_ns_ = 0;                    // when the title goes back to the program's name
  PieceTitle piece_title_;                        // the piece's title while one is shown
  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;  // the scaled picture, in the window's pixel format
  PictureArea area_;
  int shown_width_ = 0, shown_height_ = 0;  // what showed of the window when area_ was placed
  PixelLayout layout_;
  PictureScaler scaler_;
  HeldKeys held_;
  Frame previous_;  // the frame the window shows
  bool resized_ = true;
  bool resend_ = false;
  bool video_open_ = false;
  // The event type that wakes a wait (0 while none may be sent), under
  // its lock: the wake comes from another thread.
  std::mutex wake_lock_;
  Uint32 wake_event_ = 0;
  bool keys_delivered_ = false;
  bool closed_ = false;
  bool blinking_ = false;    // the cursor or a character blinks
  int connection_ = -1;      // the X server connection SDL reads events from, or -1
  int timer_ = -1;           // the timer that ends a wait on the connection
  int wake_fd_ = -1;         // counts the wakes, for the wait on the connection (under wake_lock_)
  WindowAreaSender sender_;  // sends changed cells without a round trip
  bool sender_ready_ = false;
  int64_t start_ns_ = 0;
  Frame frame_;
  ShownState shown_;
  std::vector<int> cells_;  // the cells that changed since the last present
  ScrollView view_;
  // Where the view stood among how many kept rows when the frame was drawn.
  size_t shown_back_ = 0, shown_kept_ = 0;
};

}  // namespace

std::unique_ptr<Display> CreateWindowDisplay(ScaleMode scale, std::string& error) {
  auto display = std::make_unique<WindowDisplay>(scale);
  if (!display->Open(error)) return nullptr;
  return display;
}

bool GraphicalDisplayAvailable() {
  // Without a desktop named in the environment, and no driver asked for,
  // the terminal is the better guess than whatever SDL would find.
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return false;
  std::string error;
  if (!OpenVideo(error)) return false;
  CloseVideo();
  return true;
}
