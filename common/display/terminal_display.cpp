// The terminal display: the text screen drawn in the terminal it runs in,
// with 24-bit colour escape sequences and code page 437 shown as Unicode;
// the 320 x 200 mode scaled down to half-block characters.  Only the cells
// that changed since the last present are sent.
//
// The terminal is put in raw mode with signals off, so Ctrl-C is the key 3
// and Ctrl-\ gives Ctrl-Break.  It is put back as it was on every way out:
// shutdown, exit, and the signals that end a process.
//
// Whatever the process writes to its standard error meanwhile (a sound
// library's complaints, say) would land in the middle of the picture when
// that is the same terminal: it is held back and written out once the
// terminal is restored.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cp437.h"
#include "held_keys.h"
#include "host_displays.h"
#include "shown_state.h"
#include "terminal_keys.h"

#include "standard_error.h"
#include "vga_render.h"

// In a sanitizer build the sanitizer catches the crash signals itself.
#if defined(__SANITIZE_ADDRESS__)
#define ZOVAR_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOVAR_SANITIZER_BUILD 1
#endif
#endif

namespace {

constexpr int64_t kBlinkPeriodNs = 16 * 14268060;  // 16 frames at 70.086 Hz
// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
constexpr int64_t kEscapeTimeoutNs = 50000000;

// Leaves the alternate screen with colours, cursor shape and visibility as
// the terminal's defaults.
constexpr char kRestore[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

// The saved terminal modes, for the restore paths that run in a signal
// handler or at exit: only async-signal-safe calls touch them.
termios saved_modes;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

#ifdef ZOVAR_SANITIZER_BUILD
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

// What the program's last screen leaves on the terminal's own screen once
// the alternate screen is gone, as DOS left a program's screen above its
// prompt; set only on a normal shutdown.
const char* left_behind = nullptr;
size_t left_behind_size = 0;

void RestoreTerminal() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  const int saved_errno = errno;
  ssize_t ignored = write(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
  if (left_behind) ignored = write(STDOUT_FILENO, left_behind, left_behind_size);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
  ReleaseStandardError();
  errno = saved_errno;
}

void EndingSignal(int number) {
  RestoreTerminal();
  ReleaseStandardErrorNow();
  _exit(128 + number);
}

void AbortSignal(int number) {
  RestoreTerminal();
  ReleaseStandardErrorNow();
  signal(number, SIG_DFL);
  raise(number);
}

void ResizeSignal(int) { resized = 1; }
void ContinueSignal(int) {
  continued = 1;
  resized = 1;
}

void Handle(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;   // no restart: a wait in poll() wakes
  sigaction(number, &action, nullptr);
}

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb DacRgb(const uint8_t* dac, int entry) {
  const uint8_t* c = dac + entry * 3;
  return Rgb{Dac6To8(c[0] & 0x3F), Dac6To8(c[1] & 0x3F), Dac6To8(c[2] & 0x3F)};
}

// One character cell of the terminal as drawn.
struct Cell {
  char32_t character = U' ';
  Rgb fg, bg;
  bool operator==(const Cell&) const = default;
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendColour(std::string& out, int layer, Rgb c) {
  out += layer == 38 ? "\x1b[38;2;" : "\x1b[48;2;";
  AppendNumber(out, c.r);
  out.push_back(';');
  AppendNumber(out, c.g);
  out.push_back(';');
  AppendNumber(out, c.b);
  out.push_back('m');
}

void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out.push_back(';');
  AppendNumber(out, column + 1);
  out.push_back('H');
}

bool WriteAll(const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(STDOUT_FILENO, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

class TerminalDisplay : public Display {
 public:
  bool Open(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      error = "standard input and output are not a terminal";
      return false;
    }
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
      error = std::strerror(errno);
      return false;
    }
    terminal_taken = 1;
    std::atexit(RestoreTerminal);
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) Handle(number, EndingSignal);
    Handle(SIGABRT, AbortSignal);
    // A crash puts the terminal back too.
    if (!kSanitizerBuild) {
      for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) Handle(number, AbortSignal);
    }
    Handle(SIGWINCH, ResizeSignal);
    Handle(SIGCONT, ContinueSignal);
    EnterRawMode();
    HoldStandardError();
    WriteAll("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");
    start_ns_ = MonotonicNs();
    ReadSize();
    return true;
  }

  ~TerminalDisplay() override { shutdown(); }

  bool real_time() const override { return true; }

  void present() override {
    if (!terminal_taken) return;
    if (resized) {
      resized = 0;
      if (continued) {
        continued = 0;
        EnterRawMode();
        WriteAll("\x1b[?1049h");
      }
      ReadSize();
      shown_.valid = false;
      drawn_.clear();
    }
    const VideoState video = CurrentVideo();
    // Without blinking characters the phase does not count (the
    // terminal blinks its cursor itself), so a still screen is never sent
    // again.
    const bool blink_on = BlinkOn() || !HasBlinkingText(video);
    if (SameAsShown(shown_, video, blink_on)) return;
    Remember(shown_, video, blink_on);
    blinking_ = HasBlinkingText(video);
    std::vector<Cell> wanted(static_cast<size_t>(columns_) * lines_);
    if (video.mode == 0x13) {
      DrawPicture(video, wanted);
    } else {
      DrawText(video, blink_on, wanted);
    }
    Send(wanted, video);
  }

  void poll() override {
    held_.Deliver();
    ReadInput(0);
  }

  void wait(int milliseconds) override {
    if (!terminal_taken) return;
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(milliseconds) * 1000000;
    for (;;) {
      if (held_.Deliver()) return;
      int64_t now = MonotonicNs();
      if (now >= deadline) return;
      int64_t until = deadline;
      if (blinking_) until = std::min(until, start_ns_ + ((now - start_ns_) / kBlinkPeriodNs + 1) * kBlinkPeriodNs);
      if (!input_.empty()) until = std::min(until, escape_since_ + kEscapeTimeoutNs);
      const int timeout = static_cast<int>(std::max<int64_t>((until - now + 999999) / 1000000, 0));
      if (ReadInput(timeout)) return;
      if (resized || blinking_) present();
    }
  }

  void shutdown() override {
    if (terminal_taken) {
      leaving_ = ScreenLeftBehind(CurrentVideo());
      left_behind = leaving_.data();
      left_behind_size = leaving_.size();
    }
    RestoreTerminal();
    left_behind = nullptr;
  }

 private:
  std::string leaving_;
  bool BlinkOn() const { return ((MonotonicNs() - start_ns_) / kBlinkPeriodNs) % 2 == 0; }

  // The text screen's rows above the cursor, down to the last that shows
  // anything, in their colours: the closing screen a program ends on stays
  // readable above the shell's prompt.  A graphics screen leaves nothing.
  static std::string ScreenLeftBehind(const VideoState& video) {
    std::string out;
    if (video.mode == 0x13) return out;
    Rgb colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = DacRgb(video.dac, video.attribute_palette[i] & 0x3F);
    auto blank = [&](int row, int column) {
      const uint8_t code = video.text[row * 160 + column * 2];
      const uint8_t attribute = video.text[row * 160 + column * 2 + 1];
      return (code == ' ' || code == 0 || code == 255) && colours[(attribute >> 4) & 7] == Rgb{};
    };
    int last_row = -1;
    for (int row = 0; row < std::min(video.cursor_row, video.rows); ++row) {
      for (int column = 0; column < 80; ++column) {
        if (!blank(row, column)) last_row = row;
      }
    }
    for (int row = 0; row <= last_row; ++row) {
      int end = 80;
      while (end > 0 && blank(row, end - 1)) --end;
      for (int column = 0; column < end; ++column) {
        const uint8_t code = video.text[row * 160 + column * 2];
        const uint8_t attribute = video.text[row * 160 + column * 2 + 1];
        AppendColour(out, 38, colours[attribute & 0x0F]);
        AppendColour(out, 48, colours[(attribute >> 4) & 7]);
        AppendUtf8(out, code == 0 || code == 255 ? U' ' : kCp437ToUnicode[code]);
      }
      out += "\x1b[0m\r\n";
    }
    return out;
  }

  void EnterRawMode() {
    termios raw = saved_modes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }

  void ReadSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      lines_ = size.ws_row;
    } else {
      columns_ = 80;
      lines_ = 25;
    }
  }

  // Waits up to `timeout_ms` for input, reads what came and delivers the
  // keys it completes.  True when a key was delivered.
  bool ReadInput(int timeout_ms) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeout_ms);
    if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        if (input_.empty()) escape_since_ = MonotonicNs();
        input_.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: stop waiting on it.
        in_closed_ = true;
      }
    }
    if (input_.empty()) {
      if (in_closed_ && timeout_ms > 0) {
        timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
      }
      return false;
    }
    const bool flush = MonotonicNs() - escape_since_ >= kEscapeTimeoutNs;
    std::vector<TerminalKey> keys;
    DecodeTerminalKeys(input_, flush, keys);
    for (const TerminalKey& key : keys) {
      if (key.ctrl_break) {
        held_.PressCtrlBreak();
      } else {
        held_.Press(key.key.ascii, key.key.scan);
      }
    }
    return !keys.empty();
  }

  void DrawText(const VideoState& video, bool blink_on, std::vector<Cell>& wanted) {
    Rgb colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = DacRgb(video.dac, video.attribute_palette[i] & 0x3F);
    const int rows = std::min(video.rows, lines_);
    const int columns = std::min(80, columns_);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const uint8_t code = video.text[row * 160 + column * 2];
        const uint8_t attribute = video.text[row * 160 + column * 2 + 1];
        Cell& cell = wanted[static_cast<size_t>(row) * columns_ + column];
        cell.fg = colours[attribute & 0x0F];
        cell.bg = colours[(attribute >> 4) & 0x07];
        const bool hidden = (attribute & 0x80) && !blink_on;
        cell.character = hidden || code == 0 || code == 255 ? U' ' : kCp437ToUnicode[code];
      }
    }
  }

  // The 320 x 200 picture in half blocks: each character cell shows two
  // picture dots, top in the foreground and bottom in the background, each
  // the average of the pixels it covers.  The picture keeps its 4:3 shape.
  void DrawPicture(const VideoState& video, std::vector<Cell>& wanted) {
    Rgb colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = DacRgb(video.dac, i);
    int dots_high = std::min(lines_ * 2, columns_ * 3 / 4);
    dots_high = std::max(2, dots_high & ~1);
    const int dots_wide = std::max(1, std::min(columns_, dots_high * 4 / 3));
    const int left = (columns_ - dots_wide) / 2;
    const int top = (lines_ - dots_high / 2) / 2;
    auto average = [&](int dx, int dy) {
      const int x0 = dx * 320 / dots_wide, x1 = std::max(x0 + 1, (dx + 1) * 320 / dots_wide);
      const int y0 = dy * 200 / dots_high, y1 = std::max(y0 + 1, (dy + 1) * 200 / dots_high);
      unsigned r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1 && y < 200; ++y) {
        for (int x = x0; x < x1 && x < 320; ++x) {
          const Rgb& c = colours[video.pixels[y * 320 + x]];
          r += c.r;
          g += c.g;
          b += c.b;
          ++n;
        }
      }
      n = std::max(n, 1u);
      return Rgb{static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n)};
    };
    for (int line = 0; line < dots_high / 2 && top + line < lines_; ++line) {
      for (int dx = 0; dx < dots_wide; ++dx) {
        Cell& cell = wanted[static_cast<size_t>(top + line) * columns_ + left + dx];
        cell.character = U'\u2580';
        cell.fg = average(dx, line * 2);
        cell.bg = average(dx, line * 2 + 1);
      }
    }
  }

  // Sends the cells that differ from what the terminal shows, then the
  // cursor.
  void Send(const std::vector<Cell>& wanted, const VideoState& video) {
    std::string out;
    const bool full = drawn_.size() != wanted.size();
    if (full) {
      drawn_.assign(wanted.size(), Cell{});
      out += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
      pen_valid_ = false;
    }
    out += "\x1b[?25l";
    int next_column = -1, next_row = -1;
    for (int row = 0; row < lines_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        const size_t i = static_cast<size_t>(row) * columns_ + column;
        if (!full && wanted[i] == drawn_[i]) continue;
        // The last cell of the screen is left alone: writing it would
        // scroll some terminals.
        if (row == lines_ - 1 && column == columns_ - 1) continue;
        const Cell& cell = wanted[i];
        if (column != next_column || row != next_row) AppendMove(out, column, row);
        if (!pen_valid_ || !(pen_fg_ == cell.fg)) AppendColour(out, 38, cell.fg);
        if (!pen_valid_ || !(pen_bg_ == cell.bg)) AppendColour(out, 48, cell.bg);
        pen_fg_ = cell.fg;
        pen_bg_ = cell.bg;
        pen_valid_ = true;
        AppendUtf8(out, cell.character);
        drawn_[i] = cell;
        next_column = column + 1;
        next_row = row;
      }
    }
    // The terminal's own cursor stands in for the VGA's: shown in the text
    // modes when the cursor is on and on the screen, as an underline or a
    // block after its shape.
    const bool cursor = video.mode != 0x13 && !video.cursor_hidden() && video.cursor_row < std::min(video.rows, lines_) &&
                        video.cursor_column < std::min(80, columns_);
    if (cursor) {
      const int start = video.cursor_start & 0x1F;
      const int shape = start < 4 ? 1 : 3;   // blinking block or blinking underline
      if (shape != cursor_shape_) {
        out += "\x1b[";
        AppendNumber(out, shape);
        out += " q";
        cursor_shape_ = shape;
      }
      AppendMove(out, video.cursor_column, video.cursor_row);
      out += "\x1b[?25h";
    }
    WriteAll(out);
  }

  int columns_ = 80, lines_ = 25;
  HeldKeys held_;
  std::string input_;
  int64_t escape_since_ = 0;
  bool in_closed_ = false;
  bool blinking_ = false;
  int64_t start_ns_ = 0;
  ShownState shown_;
  std::vector<Cell> drawn_;
  bool pen_valid_ = false;
  Rgb pen_fg_, pen_bg_;
  int cursor_shape_ = 0;
};

}  // namespace

std::unique_ptr<Display> CreateTerminalDisplay(std::string& error) {
  auto display = std::make_unique<TerminalDisplay>();
  if (!display->Open(error)) return nullptr;
  return display;
}
