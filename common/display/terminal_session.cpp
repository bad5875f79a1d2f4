// The terminal session: raw mode, the signal handlers that put the
// terminal back, the held standard error, and the writes to the terminal.
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// In a sanitizer build the sanitizer catches the crash signals itself, and
// its reports go straight to the real standard error: they are written by
// a process that may die before it restores anything.
#if defined(__SANITIZE_ADDRESS__)
#define ZOVAR_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOVAR_SANITIZER_BUILD 1
#endif
#endif
#ifdef ZOVAR_SANITIZER_BUILD
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Leaves the alternate screen with colours, cursor shape and visibility as
// the terminal's defaults.
constexpr char kRestore[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

// The saved terminal modes, for the restore paths that run in a signal
// handler or at exit: only async-signal-safe calls touch them.
termios saved_modes;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

// While standard error is held: the real one, and the memory file that
// takes its place.
int real_stderr = -1;
int held_stderr = -1;

#ifdef ZOVAR_SANITIZER_BUILD
constexpr bool kSanitizerBuild = true;
void SanitizerReportsTo(int fd) { __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd))); }
#else
constexpr bool kSanitizerBuild = false;
void SanitizerReportsTo(int) {}
#endif

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void HoldStandardError() {
  if (!SameTerminal(STDOUT_FILENO, STDERR_FILENO)) return;
  const int held = memfd_create("held standard error", MFD_CLOEXEC);
  if (held < 0) return;
  const int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (real >= 0) close(real);
    close(held);
    return;
  }
  real_stderr = real;
  held_stderr = held;
  SanitizerReportsTo(real);
}

// Puts standard error back and writes out what it held; only
// async-signal-safe calls.
void ReleaseStandardError() {
  if (held_stderr < 0) return;
  dup2(real_stderr, STDERR_FILENO);
  SanitizerReportsTo(STDERR_FILENO);
  close(real_stderr);
  real_stderr = -1;
  char buffer[4096];
  ssize_t n;
  lseek(held_stderr, 0, SEEK_SET);
  while ((n = read(held_stderr, buffer, sizeof buffer)) > 0) {
    for (ssize_t done = 0; done < n;) {
      const ssize_t wrote = write(STDERR_FILENO, buffer + done, static_cast<size_t>(n - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += wrote;
    }
  }
  close(held_stderr);
  held_stderr = -1;
}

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
  _exit(128 + number);
}

void AbortSignal(int number) {
  RestoreTerminal();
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

// Handles a signal that would end the process, unless the process was
// started with it ignored (as nohup starts it with SIGHUP): that stays so.
void HandleEnding(int number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  Handle(number, handler);
}

// Every signal whose default action ends the process puts the terminal
// back first.  Those that only end it exit with 128 plus the signal's
// number, as a shell reports them; those whose default also dumps core
// are raised again after the restore.  SIGPIPE and SIGXFSZ are not among
// them: the machine ignores both, so that a refused write is an error the
// program sees.  The crash signals are left to the sanitizers in their
// builds.
constexpr int kTerminatingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
constexpr int kCoreSignals[] = {SIGABRT, SIGXCPU, SIGSYS, SIGTRAP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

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

}  // namespace

bool OpenTerminalSession(std::string& error) {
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
  for (int number : kTerminatingSignals) HandleEnding(number, EndingSignal);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) HandleEnding(number, EndingSignal);
  for (int number : kCoreSignals) HandleEnding(number, AbortSignal);
  // A crash puts the terminal back too.
  if (!kSanitizerBuild) {
    for (int number : kCrashSignals) HandleEnding(number, AbortSignal);
  }
  Handle(SIGWINCH, ResizeSignal);
  Handle(SIGCONT, ContinueSignal);
  EnterRawMode();
  HoldStandardError();
  WriteTerminal("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");
  return true;
}

bool TerminalSessionOpen() { return terminal_taken != 0; }

void CloseTerminalSession(const std::string& left) {
  if (terminal_taken) {
    left_behind = left.data();
    left_behind_size = left.size();
  }
  RestoreTerminal();
  left_behind = nullptr;
}

bool TerminalChanged() { return resized != 0; }

void TerminalChangeSeen() {
  resized = 0;
  if (continued) {
    continued = 0;
    EnterRawMode();
    WriteTerminal("\x1b[?1049h");
  }
}

void TerminalSize(int& columns, int& lines) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    lines = size.ws_row;
  } else {
    columns = 80;
    lines = 25;
  }
}

bool WriteTerminal(const std::string& data) {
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
