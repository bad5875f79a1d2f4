// The window display: an SDL2 window showing the VGA picture as a 4:3
// monitor showed it, and the PC keyboard read from the window's key events.
//
// The picture is scaled in two steps: first by whole numbers (lines
// doubled in mode 13h, then the largest whole factor the window height
// allows), so every dot keeps its shape; then across only, smoothly, to the
// 4:3 width.  Blinking characters and the cursor toggle every 16 frames of
// the VGA's 70.086 Hz, taken from the clock.
#include <SDL.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host.h"
#include "pc_keys.h"
#include "shown_state.h"
#include "vga_render.h"

namespace {

constexpr int64_t kBlinkPeriodNs = 16 * 14268060;  // 16 frames at 70.086 Hz

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool OpenVideo() {
  // Signals keep their ordinary effect: SDL would otherwise turn them into
  // a close request that only a polling program would notice.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Where the 4:3 picture goes in an output of this size: 400 lines times the
// largest whole factor that fits, or the largest 4:3 area when even one
// does not.
SDL_Rect PictureRect(int out_w, int out_h) {
  const int factor = std::min(out_h / 400, out_w * 3 / 4 / 400);
  int h, w;
  if (factor >= 1) {
    h = 400 * factor;
    w = (h * 4 + 1) / 3;
  } else if (out_w * 3 >= out_h * 4) {
    h = out_h;
    w = h * 4 / 3;
  } else {
    w = out_w;
    h = w * 3 / 4;
  }
  w = std::min(w, out_w);
  return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// The BIOS codes of an SDL key event, or an invalid key.
BiosKey TranslateKey(const SDL_Keysym& keysym) {
  const Uint16 mod = keysym.mod;
  KeyModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  const SDL_Keycode sym = keysym.sym;

  static const struct {
    SDL_Keycode sym;
    PcKey key;
  } kNamed[] = {
      {SDLK_RETURN, PcKey::kEnter}, {SDLK_KP_ENTER, PcKey::kEnter}, {SDLK_ESCAPE, PcKey::kEsc},
      {SDLK_BACKSPACE, PcKey::kBackspace}, {SDLK_TAB, PcKey::kTab}, {SDLK_UP, PcKey::kUp},
      {SDLK_DOWN, PcKey::kDown}, {SDLK_LEFT, PcKey::kLeft}, {SDLK_RIGHT, PcKey::kRight},
      {SDLK_PAGEUP, PcKey::kPgUp}, {SDLK_PAGEDOWN, PcKey::kPgDn}, {SDLK_HOME, PcKey::kHome},
      {SDLK_END, PcKey::kEnd}, {SDLK_INSERT, PcKey::kIns}, {SDLK_DELETE, PcKey::kDel},
      {SDLK_F1, PcKey::kF1}, {SDLK_F2, PcKey::kF2}, {SDLK_F3, PcKey::kF3}, {SDLK_F4, PcKey::kF4},
      {SDLK_F5, PcKey::kF5}, {SDLK_F6, PcKey::kF6}, {SDLK_F7, PcKey::kF7}, {SDLK_F8, PcKey::kF8},
      {SDLK_F9, PcKey::kF9}, {SDLK_F10, PcKey::kF10}, {SDLK_F11, PcKey::kF11}, {SDLK_F12, PcKey::kF12},
  };
  for (const auto& k : kNamed) {
    if (k.sym == sym) return NamedPcKey(k.key, m);
  }

  // The keypad: with Num Lock its digits and point type themselves, without
  // it they are the cursor keys they are printed with.
  static const struct {
    SDL_Keycode sym;
    char digit;
    PcKey key;
    uint8_t scan;
  } kKeypad[] = {
      {SDLK_KP_7, '7', PcKey::kHome, 0x47}, {SDLK_KP_8, '8', PcKey::kUp, 0x48}, {SDLK_KP_9, '9', PcKey::kPgUp, 0x49},
      {SDLK_KP_4, '4', PcKey::kLeft, 0x4B}, {SDLK_KP_6, '6', PcKey::kRight, 0x4D}, {SDLK_KP_1, '1', PcKey::kEnd, 0x4F},
      {SDLK_KP_2, '2', PcKey::kDown, 0x50}, {SDLK_KP_3, '3', PcKey::kPgDn, 0x51}, {SDLK_KP_0, '0', PcKey::kIns, 0x52},
      {SDLK_KP_PERIOD, '.', PcKey::kDel, 0x53},
  };
  for (const auto& k : kKeypad) {
    if (k.sym != sym) continue;
    if ((mod & KMOD_NUM) && !m.ctrl && !m.alt) return BiosKey{static_cast<uint8_t>(k.digit), k.scan, true};
    return NamedPcKey(k.key, m);
  }
  if (sym == SDLK_KP_5) return (mod & KMOD_NUM) ? BiosKey{'5', 0x4C, true} : BiosKey{};
  if (sym == SDLK_KP_PLUS) return BiosKey{'+', 0x4E, true};
  if (sym == SDLK_KP_MINUS) return BiosKey{'-', 0x4A, true};
  if (sym == SDLK_KP_MULTIPLY) return BiosKey{'*', 0x37, true};
  if (sym == SDLK_KP_DIVIDE) return BiosKey{'/', 0x35, true};

  if (sym < 32 || sym > 126) return BiosKey{};
  // Printable keys: the character the key types on a US keyboard with the
  // shift state held; Caps Lock shifts letters only.
  char c = static_cast<char>(sym);
  if (c >= 'a' && c <= 'z') {
    if (m.shift != ((mod & KMOD_CAPS) != 0)) c = static_cast<char>(c - 'a' + 'A');
  } else if (m.shift) {
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    if (const char* p = std::strchr(kPlain, c)) c = kShifted[p - kPlain];
  }
  return CharacterKey(c, m);
}

class WindowDisplay : public Display {
 public:
  bool Open(std::string& error) {
    if (!OpenVideo()) {
      error = SDL_GetError();
      return false;
    }
    video_open_ = true;
    // Two lines of the 4:3 picture per VGA line when the desktop has room.
    int factor = 1;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.h >= 900 && desktop.w >= 1200) factor = 2;
    const int h = 400 * factor, w = (h * 4 + 1) / 3;
    window_ = SDL_CreateWindow(ProgramName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    start_ns_ = MonotonicNs();
    return true;
  }

  ~WindowDisplay() override { shutdown(); }

  bool real_time() const override { return true; }

  void present() override {
    if (!renderer_) return;
    const VideoState video = CurrentVideo();
    const bool blink_on = BlinkOn();
    if (!SameAsShown(shown_, video, blink_on)) {
      RenderFrame(video, blink_on, frame_);
      Remember(shown_, video, blink_on);
      blinking_ = video.mode != 0x13 && (!video.cursor_hidden() || HasBlinkingText(video));
      if (!UploadFrame()) return;
      stale_ = true;
    }
    if (stale_) Compose();
  }

  void poll() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
  }

  void wait(int milliseconds) override {
    if (!renderer_) return;
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(milliseconds) * 1000000;
    keys_delivered_ = false;
    for (;;) {
      const int64_t now = MonotonicNs();
      if (now >= deadline) return;
      // Wake at the next blink toggle too when something blinks, so the
      // cursor keeps blinking while the program waits.
      const int64_t toggle = start_ns_ + ((now - start_ns_) / kBlinkPeriodNs + 1) * kBlinkPeriodNs;
      const int64_t until = blinking_ ? std::min(deadline, toggle) : deadline;
      SDL_Event event;
      const int timeout = static_cast<int>(std::max<int64_t>((until - now + 999999) / 1000000, 1));
      if (SDL_WaitEventTimeout(&event, timeout)) {
        Handle(event);
        poll();
      }
      present();
      if (keys_delivered_ || closed_) return;
    }
  }

  void shutdown() override {
    if (intermediate_) SDL_DestroyTexture(intermediate_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    intermediate_ = source_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (video_open_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_open_ = false;
  }

 private:
  bool BlinkOn() const { return ((MonotonicNs() - start_ns_) / kBlinkPeriodNs) % 2 == 0; }

  bool UploadFrame() {
    if (!source_ || source_w_ != frame_.width || source_h_ != frame_.height) {
      if (source_) SDL_DestroyTexture(source_);
      source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame_.width,
                                  frame_.height);
      if (!source_) return false;
      SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
      source_w_ = frame_.width;
      source_h_ = frame_.height;
    }
    SDL_UpdateTexture(source_, nullptr, frame_.rgb.data(), frame_.width * 3);
    return true;
  }

  // Puts the frame on the window: whole-number scaling into the
  // intermediate texture, then the smooth step across to 4:3.
  void Compose() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const SDL_Rect target = PictureRect(out_w, out_h);
    const int line_factor = (source_h_ == 200 ? 2 : 1) * std::max(1, target.h / 400);
    const int dot_factor = std::max(1, (target.w + source_w_ - 1) / source_w_);
    const int inter_w = source_w_ * dot_factor, inter_h = source_h_ * line_factor;
    if (!intermediate_ || inter_w != inter_w_ || inter_h != inter_h_) {
      if (intermediate_) SDL_DestroyTexture(intermediate_);
      intermediate_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, inter_w, inter_h);
      inter_w_ = inter_w;
      inter_h_ = inter_h;
      if (intermediate_) SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
    }
    SDL_Texture* shown = source_;
    if (intermediate_ && SDL_SetRenderTarget(renderer_, intermediate_) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      shown = intermediate_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &target);
    SDL_RenderPresent(renderer_);
    stale_ = false;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        HostCloseRequested();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          closed_ = true;
          HostCloseRequested();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          stale_ = true;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        shown_.valid = false;
        break;
      case SDL_KEYDOWN:
        Key(event.key.keysym);
        break;
      default:
        break;
    }
  }

  void Key(const SDL_Keysym& keysym) {
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    if (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) {
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      stale_ = true;
      return;
    }
    if (ctrl && (keysym.scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_PAUSE)) {
      HostPressCtrlBreak();
      keys_delivered_ = true;
      return;
    }
    const BiosKey key = TranslateKey(keysym);
    if (!key.valid) return;
    HostPressKey(key.ascii, key.scan);
    keys_delivered_ = true;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* intermediate_ = nullptr;
  int source_w_ = 0, source_h_ = 0, inter_w_ = 0, inter_h_ = 0;
  bool video_open_ = false;
  bool stale_ = true;
  bool keys_delivered_ = false;
  bool closed_ = false;
  bool blinking_ = false;   // the cursor or a character blinks
  int64_t start_ns_ = 0;
  Frame frame_;
  ShownState shown_;
};

}  // namespace

std::unique_ptr<Display> CreateWindowDisplay(std::string& error) {
  auto display = std::make_unique<WindowDisplay>();
  if (!display->Open(error)) return nullptr;
  return display;
}

bool GraphicalDisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland)) return false;
  if (!OpenVideo()) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}
