// The page display: the VGA picture drawn into the page's canvas and the
// PC keyboard read from the browser's key events, as the window display
// draws it and reads them.  The mouse wheel and Shift+PgUp / Shift+PgDn
// scroll the view back through the rows the scrollback kept, as in the
// window.
//
// The program runs on the page's only thread.  Every wait of the machine
// (a pause, a retrace, a key wait) becomes a sleep that hands the thread
// back to the browser until a timer or a key wakes it, so the page stays
// live.  A program that computes for a long time without waiting still
// hands the thread back at the retraces it passes, a few times a second,
// so that the browser shows the frames and delivers the keys.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "held_keys.h"
#include "host.h"
#include "monotonic_clock.h"
#include "page_bridge.h"
#include "page_display.h"
#include "page_keys.h"
#include "presenter.h"
#include "scroll_view.h"
#include "vga_render.h"
#include "window_picture.h"

namespace {

// The longest the program keeps the thread without handing it back to
// the browser while it computes.
constexpr int64_t kLongestTurnNs = 40 * kNsPerMs;

// The frame the renderer made last, kept for the page's tests: the
// renderer's own picture, before any scaling.
const Frame* last_frame = nullptr;

class PageDisplay : public Display {
 public:
  PageDisplay() : presenter_(CursorBlink::kDrawn, MonotonicNs()), last_turn_ns_(MonotonicNs()) {
    last_frame = &frame_;
    PageProgramStarted(ProgramName().c_str());
  }

  ~PageDisplay() override {
    if (last_frame == &frame_) last_frame = nullptr;
  }

  bool real_time() const override { return true; }

  void present() override {
    int area_width = 0, area_height = 0;
    PageArea(area_width, area_height);
    const bool resized = area_width != area_width_ || area_height != area_height_;
    const Presenter::Picture& picture =
        presenter_.Present(MonotonicNs(), CurrentVideo(), CurrentScrollback(), ScrollbackRow);
    if (picture.change == Presenter::Change::kNothing && !resized) return;
    RenderPicture(picture, frame_);
    area_width_ = area_width;
    area_height_ = area_height;
    Draw();
  }

  void poll() override {
    Deliver();
    // A program that is busy still lets the browser show its frames and
    // take keys now and then.
    if (MonotonicNs() - last_turn_ns_ >= kLongestTurnNs) {
      PageSleep(0);
      last_turn_ns_ = MonotonicNs();
      Deliver();
    }
  }

  void wait(int milliseconds) override {
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(milliseconds) * kNsPerMs;
    for (;;) {
      if (Deliver()) return;
      const int64_t now = MonotonicNs();
      if (now >= deadline) return;
      // Wake at the next blink toggle too when something blinks, so the
      // cursor keeps blinking while the program waits.
      const int64_t until = presenter_.WakeAt(now, deadline);
      PageSleep(static_cast<int>((until - now + kNsPerMs - 1) / kNsPerMs));
      last_turn_ns_ = MonotonicNs();
      if (Deliver()) return;
      present();
    }
  }

  void shutdown() override {
    if (shut_) return;
    shut_ = true;
    present();
  }

 private:
  // Takes the keys the page has queued; true when any reached the BIOS
  // buffer (or Ctrl-Break acted, or the page asked the program to end).
  bool Deliver() {
    bool delivered = held_.Deliver();
    for (int event = PageNextKey(); event >= 0; event = PageNextKey()) {
      const PageKey key = DecodePageKey(event);
      if (key.wheel_notches != 0) {
        ScrollBack(static_cast<int64_t>(key.wheel_notches) * ScrollView::kRowsPerNotch);
        continue;
      }
      if (key.shift_page != 0 &&
          presenter_.view().TakesPageKey(key.shift_page > 0, CurrentScrollback(), CurrentVideo())) {
        ScrollBack(static_cast<int64_t>(key.shift_page) * CurrentVideo().rows);
        continue;
      }
      if (key.close) {
        HostCloseRequested();
        delivered = true;
      } else if (key.ctrl_break) {
        presenter_.view().ReturnToLive();
        held_.PressCtrlBreak();
        delivered = true;
      } else if (key.bios.valid) {
        // A key for the program brings the live screen back, and goes on
        // to the program.
        presenter_.view().ReturnToLive();
        held_.Press(key.bios.ascii, key.bios.scan);
        delivered = true;
      }
    }
    return delivered;
  }

  // Scrolls the view `rows` back through the kept rows (forward when
  // negative), and shows it at once; nothing when no rows are kept.
  void ScrollBack(int64_t rows) {
    const ScrollbackState kept = CurrentScrollback();
    if (kept.rows == 0 || CurrentVideo().mode == kGraphicsMode) return;
    presenter_.view().Scroll(rows, kept);
    present();
  }

  // The frame as the page shows it: unscaled in a bare page, otherwise
  // scaled sharply to the largest 4:3 area the page offers, as the window
  // scales it with --scale=fit.
  void Draw() {
    const bool bare = area_width_ <= 0 || area_height_ <= 0;
    if (bare) {
      rgba_.resize(static_cast<size_t>(frame_.width) * frame_.height);
      const uint8_t* in = frame_.rgb.data();
      for (uint32_t& dot : rgba_) {
        dot = 0xFF000000u | in[2] << 16 | in[1] << 8 | in[0];
        in += 3;
      }
      PageShow(rgba_.data(), frame_.width, frame_.height, frame_.width, frame_.height);
      return;
    }
    const PictureArea area = PictureAreaIn(area_width_, area_height_, ScaleMode::kFit);
    rgba_.resize(static_cast<size_t>(area.width) * area.height);
    // Red in the lowest byte: the canvas's byte order on a little-endian
    // machine.
    scaler_.Scale(frame_, area.width, area.height, 0, area.height - 1, rgba_.data(), area.width * 4,
                  PixelLayout{0, 8, 16});
    for (uint32_t& dot : rgba_) dot |= 0xFF000000u;
    PageShow(rgba_.data(), area.width, area.height, frame_.width, frame_.height);
  }

  Presenter presenter_;
  int64_t last_turn_ns_;
  int area_width_ = -1, area_height_ = -1;
  bool shut_ = false;
  HeldKeys held_;
  Frame frame_;
  PictureScaler scaler_;
  std::vector<uint32_t> rgba_;
};

}  // namespace

std::unique_ptr<Display> CreatePageDisplay() { return std::make_unique<PageDisplay>(); }

// The test hooks: the renderer's last frame as RGB, 3 bytes a dot.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* zovar_frame_rgb() {
  return last_frame && !last_frame->rgb.empty() ? last_frame->rgb.data() : nullptr;
}
extern "C" EMSCRIPTEN_KEEPALIVE int zovar_frame_width() { return last_frame ? last_frame->width : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE int zovar_frame_height() { return last_frame ? last_frame->height : 0; }
