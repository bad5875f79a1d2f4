// The terminal display: the text screen drawn in the terminal it runs in
// (the cell painter's work), and the keys typed there pressed into the
// PC's keyboard (the key decoder's).  The presenter decides what shows
// and when it changed; only the cells that changed since the last present
// are sent.  The terminal session takes the terminal over
// and puts it back.
//
// While the text screen shows, the terminal reports the mouse, so that its
// wheel, like Shift+PgUp and Shift+PgDn, scrolls the view back through the
// rows the scrollback kept.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "held_keys.h"
#include "host_displays.h"
#include "monotonic_clock.h"
#include "piece_title.h"
#include "presenter.h"
#include "scroll_view.h"
#include "terminal_keys.h"
#include "terminal_painter.h"
#include "terminal_session.h"

namespace {

// Mouse reports on (button presses and the wheel, in SGR's form) and off.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

// How long an 80 x 50 screen drawn in half blocks says so on the top line.
constexpr int64_t kHalfBlockNoticeNs = 5000 * kNsPerMs;

// The scrolled-back view's indicator: a thumb of half blocks in the last
// shown column, beside the rows shown, where the view stands among all the
// rows there are to see.
void PaintIndicator(TerminalPicture& picture, const TextLayout& layout, size_t back, size_t kept_rows) {
  const int rows = std::min(layout.lines_needed - layout.first_row, picture.lines - layout.top);
  int first = 0, end = 0;
  ScrollView::Thumb(back, kept_rows, rows, rows, first, end);
  const int column = picture.left + picture.width - 1;
  for (int row = first; row < end && row < rows; ++row) {
    if (!picture.Covers(column, layout.top + row)) continue;
    TerminalCell& cell = picture.Cell(column, layout.top + row);
    cell.character = U'\u2590';
    cell.fg = Rgb{0xC0, 0xC0, 0xC0};
  }
}

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(TerminalColours colours)
      : kind_(TerminalKindFrom(colours, std::getenv("COLORTERM"), std::getenv("TERM"))), painter_(kind_) {}

  bool Open(std::string& error) {
    if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
    if (!OpenTerminalSession(error)) return false;
    presenter_.Start(MonotonicNs());
    TerminalSize(columns_, lines_);
    return true;
  }

  ~TerminalDisplay() override {
    shutdown();
    for (int fd : wake_pipe_) {
      if (fd >= 0) close(fd);
    }
  }

  bool real_time() const override { return true; }

  void present() override {
    if (!TerminalSessionOpen()) return;
    if (TerminalChanged()) {
      TerminalChangeSeen();
      TerminalSize(columns_, lines_);
      presenter_.Forget();
      painter_.Forget();
      // A terminal that was stopped and continued has lost its modes.
      mouse_known_ = false;
      shown_title_.clear();
    }
    if (TerminalGivenBack()) return;
    piece_title_.Update();
    if (piece_title_.text() != shown_title_) {
      SetTerminalTitle(piece_title_.text());
      shown_title_ = piece_title_.text();
    }
    const VideoState live = CurrentVideo();
    // The wheel is reported only while the text screen shows.
    const bool mouse = live.mode != kGraphicsMode;
    if (!mouse_known_ || mouse != mouse_on_) {
      WriteTerminal(mouse ? kMouseOn : kMouseOff);
      mouse_on_ = mouse;
      mouse_known_ = true;
    }
    // The half blocks' notice stands over the screen: when it comes or
    // goes, the whole screen is sent.
    const bool explain = ExplainHalfBlocks(live);
    if (explain != shown_explaining_) presenter_.Forget();
    const Presenter::Picture& shown =
        presenter_.Present(MonotonicNs(), live, CurrentScrollback(), ScrollbackRow);
    if (shown.change == Presenter::Change::kNothing) return;
    shown_explaining_ = explain;
    TerminalPicture picture = PaintCells(shown.video, shown.blink_on, columns_, lines_, explain);
    if (shown.scrolled_back && shown.video.mode != kGraphicsMode) {
      PaintIndicator(picture, LayOutText(shown.video, columns_, lines_), shown.back, shown.kept_rows);
    }
    WriteTerminal(painter_.Update(picture, shown.video));
  }

  void poll() override {
    held_.Deliver();
    ReadInput(0);
  }

  void wait(int milliseconds) override {
    if (!TerminalSessionOpen()) return;
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(milliseconds) * kNsPerMs;
    for (;;) {
      if (held_.Deliver() || HostEndRequested()) return;
      int64_t now = MonotonicNs();
      if (now >= deadline) return;
      // Wake at the next blink toggle too when characters blink.
      int64_t until = presenter_.WakeAt(now, deadline);
      if (input_.Waiting()) until = std::min(until, input_.FlushAt());
      if (shown_explaining_ && half_block_notice_until_ > now)
        until = std::min(until, half_block_notice_until_);
      const int timeout = static_cast<int>(std::max<int64_t>((until - now + kNsPerMs - 1) / kNsPerMs, 0));
      if (ReadInput(timeout)) return;
      if (TerminalChanged() || presenter_.blinking() || shown_explaining_) present();
    }
  }

  // A byte down the wake pipe ends the poll of a wait.
  void wake() override {
    if (wake_pipe_[1] < 0) return;
    const ssize_t ignored = write(wake_pipe_[1], "", 1);
    (void)ignored;
  }

  // A run ended by a signal leaves nothing of its screen behind: the
  // terminal may be gone (SIGHUP), and nobody waits to read it.
  void shutdown() override {
    const bool leave = TerminalSessionOpen() && !HostEndRequested();
    CloseTerminalSession(leave ? ScreenLeftBehind(CurrentVideo(), kind_) : std::string());
  }

 private:
  // True while the half blocks' notice shows: for a few seconds from when
  // an 80 x 50 screen began to be drawn in half blocks (a mode set, or a
  // terminal made too short for it), and no longer once the terminal is
  // tall enough for the text.
  bool ExplainHalfBlocks(const VideoState& video) {
    bool half_blocks = false;
    if (video.mode != kGraphicsMode) {
      const TextLayout layout = LayOutText(video, columns_, lines_);
      half_blocks = layout.half_blocks && !layout.notice;
    }
    const int64_t now = MonotonicNs();
    if (half_blocks && !half_blocks_) half_block_notice_until_ = now + kHalfBlockNoticeNs;
    half_blocks_ = half_blocks;
    return half_blocks && now < half_block_notice_until_;
  }

  // Waits up to `timeout_ms` for input, reads what came and delivers the
  // keys it completes.  True when a key was delivered.
  bool ReadInput(int timeout_ms) {
    // A terminal that has gone is no longer waited on; the wake pipe
    // always is.
    pollfd fds[2] = {{wake_pipe_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int ready = ::poll(fds, in_closed_ ? 1 : 2, timeout_ms);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      char drained[64];
      while (read(wake_pipe_[0], drained, sizeof drained) > 0) {
      }
    }
    const pollfd& in = fds[1];
    if (ready > 0 && !in_closed_ && (in.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        input_.Add(buffer, static_cast<size_t>(n), MonotonicNs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: stop waiting on it.
        in_closed_ = true;
      }
    }
    if (!input_.Waiting()) return false;
    std::vector<TerminalKey> keys;
    input_.Decode(MonotonicNs(), keys);
    bool delivered = false;
    ScrollView& view = presenter_.view();
    const size_t back = view.back();
    for (const TerminalKey& key : keys) {
      if (key.view != ViewRequest::kNone && ScrollBack(key.view)) continue;
      if (!key.ctrl_break && !key.key.valid) continue;
      // A key for the program brings the live screen back, and goes on to
      // the program.
      view.ReturnToLive();
      delivered = true;
      if (key.ctrl_break) {
        held_.PressCtrlBreak();
      } else {
        held_.Press(key.key.ascii, key.key.scan);
      }
    }
    if (view.back() != back) present();
    return delivered;
  }

  // Scrolls the view as a wheel turn or Shift+PgUp / Shift+PgDn asks.
  // False when the view does not take a page key (no rows kept, or
  // Shift+PgDn on the live view): it then goes to the program.
  bool ScrollBack(ViewRequest request) {
    const ScrollbackState kept = CurrentScrollback();
    const VideoState video = CurrentVideo();
    ScrollView& view = presenter_.view();
    if (request == ViewRequest::kPageBack || request == ViewRequest::kPageForward) {
      if (!view.TakesPageKey(request == ViewRequest::kPageBack, kept, video)) return false;
    } else if (kept.rows == 0 || video.mode == kGraphicsMode) {
      return true;
    }
    switch (request) {
      case ViewRequest::kWheelBack:
        view.Scroll(ScrollView::kRowsPerNotch, kept);
        break;
      case ViewRequest::kWheelForward:
        view.Scroll(-ScrollView::kRowsPerNotch, kept);
        break;
      case ViewRequest::kPageBack:
        view.Scroll(video.rows, kept);
        break;
      case ViewRequest::kPageForward:
        view.Scroll(-video.rows, kept);
        break;
      case ViewRequest::kNone:
        break;
    }
    return true;
  }

  TerminalKind kind_;  // what the terminal can show, decided at start
  int columns_ = kTextColumns, lines_ = kTextRows;
  HeldKeys held_;
  TerminalInput input_;
  bool in_closed_ = false;
  int wake_pipe_[2] = {-1, -1};  // wake() writes, the waits poll
  // The terminal blinks its own cursor: only blinking characters count.
  Presenter presenter_{CursorBlink::kTerminal};
  TerminalPainter painter_;
  // Whether the screen sent carries the half blocks' notice; whether the
  // screen is drawn in half blocks, and until when the notice shows.
  bool shown_explaining_ = false, half_blocks_ = false;
  int64_t half_block_notice_until_ = 0;
  bool mouse_on_ = false, mouse_known_ = false;
  // The piece's title, and the one the terminal shows ("": its own).
  PieceTitle piece_title_;
  std::string shown_title_;
};

}  // namespace

std::unique_ptr<Display> CreateTerminalDisplay(TerminalColours colours, std::string& error) {
  auto display = std::make_unique<TerminalDisplay>(colours);
  if (!display->Open(error)) return nullptr;
  return display;
}
