// The terminal display: the text screen drawn in the terminal it runs in
// (the cell painter's work), and the keys typed there pressed into the
// PC's keyboard (the key decoder's).  Only the cells that changed since
// the last present are sent.  The terminal session takes the terminal over
// and puts it back.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "held_keys.h"
#include "host_displays.h"
#include "monotonic_clock.h"
#include "shown_state.h"
#include "terminal_keys.h"
#include "terminal_painter.h"
#include "terminal_session.h"

namespace {

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(TerminalColours colours) : colours_(colours) {}

  bool Open(std::string& error) {
    if (!OpenTerminalSession(error)) return false;
    start_ns_ = MonotonicNs();
    TerminalSize(columns_, lines_);
    return true;
  }

  ~TerminalDisplay() override { shutdown(); }

  bool real_time() const override { return true; }

  void present() override {
    if (!TerminalSessionOpen()) return;
    if (TerminalChanged()) {
      TerminalChangeSeen();
      TerminalSize(columns_, lines_);
      shown_.valid = false;
      painter_.Forget();
    }
    const VideoState video = CurrentVideo();
    // Without blinking characters the phase does not count (the
    // terminal blinks its cursor itself), so a still screen is never sent
    // again.
    const bool blink_on = BlinkOn() || !HasBlinkingText(video);
    if (SameAsShown(shown_, video, blink_on)) return;
    Remember(shown_, video, blink_on);
    blinking_ = HasBlinkingText(video);
    WriteTerminal(painter_.Update(PaintCells(video, blink_on, columns_, lines_), columns_, lines_, video));
  }

  void poll() override {
    held_.Deliver();
    ReadInput(0);
  }

  void wait(int milliseconds) override {
    if (!TerminalSessionOpen()) return;
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(milliseconds) * kNsPerMs;
    for (;;) {
      if (held_.Deliver()) return;
      int64_t now = MonotonicNs();
      if (now >= deadline) return;
      int64_t until = deadline;
      if (blinking_) until = std::min(until, start_ns_ + ((now - start_ns_) / kBlinkPeriodNs + 1) * kBlinkPeriodNs);
      if (input_.Waiting()) until = std::min(until, input_.FlushAt());
      const int timeout = static_cast<int>(std::max<int64_t>((until - now + kNsPerMs - 1) / kNsPerMs, 0));
      if (ReadInput(timeout)) return;
      if (TerminalChanged() || blinking_) present();
    }
  }

  void shutdown() override {
    CloseTerminalSession(TerminalSessionOpen() ? ScreenLeftBehind(CurrentVideo()) : std::string());
  }

 private:
  bool BlinkOn() const { return ((MonotonicNs() - start_ns_) / kBlinkPeriodNs) % 2 == 0; }

  // Waits up to `timeout_ms` for input, reads what came and delivers the
  // keys it completes.  True when a key was delivered.
  bool ReadInput(int timeout_ms) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeout_ms);
    if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        input_.Add(buffer, static_cast<size_t>(n), MonotonicNs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: stop waiting on it.
        in_closed_ = true;
      }
    }
    if (!input_.Waiting()) {
      if (in_closed_ && timeout_ms > 0) {
        timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * kNsPerMs};
        nanosleep(&ts, nullptr);
      }
      return false;
    }
    std::vector<TerminalKey> keys;
    input_.Decode(MonotonicNs(), keys);
    for (const TerminalKey& key : keys) {
      if (key.ctrl_break) {
        held_.PressCtrlBreak();
      } else {
        held_.Press(key.key.ascii, key.key.scan);
      }
    }
    return !keys.empty();
  }

  TerminalColours colours_;
  int columns_ = kTextColumns, lines_ = kTextRows;
  HeldKeys held_;
  TerminalInput input_;
  bool in_closed_ = false;
  bool blinking_ = false;
  int64_t start_ns_ = 0;
  ShownState shown_;
  TerminalPainter painter_;
};

}  // namespace

std::unique_ptr<Display> CreateTerminalDisplay(TerminalColours colours, std::string& error) {
  auto display = std::make_unique<TerminalDisplay>(colours);
  if (!display->Open(error)) return nullptr;
  return display;
}
