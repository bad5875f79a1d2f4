// The terminal session: raw mode, the signal handlers that put the
// terminal back, the hold on standard error, and the writes to the
// terminal.
#include "terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "standard_error.h"

// In a sanitizer build the sanitizer catches the crash signals itself.
#include "piece_title.h"
#include "sanitizer_build.h"

namespace {

// Leaves the alternate screen with colours, cursor shape and visibility as
// the terminal's defaults, the mouse reports the display turns on off and
// the keypad in its numeric mode (DECKPNM) again.
constexpr char kRestore[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1006l\x1b[?1000l\x1b>\x1b[?1049l";
// Enters the alternate screen, hides the cursor, clears the screen and
// puts the keypad in application mode (DECKPAM), where its keys send
// sequences of their own: its Enter is then told from Ctrl-J.
constexpr char kTake[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b=";

// The terminal's own title, kept on its stack while a piece's title shows
// (XTWINOPS 22 and 23), and given back on every way out.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";
volatile sig_atomic_t title_pushed = 0;

// The saved terminal modes, for the restore paths that run in a signal
// handler or at exit: only async-signal-safe calls touch them.
termios saved_modes;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
// Set while the terminal is handed back for a stop: its modes and screen
// are the shell's until the process is continued in the foreground.
volatile sig_atomic_t given_back = 0;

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

// True when the process is the terminal's foreground job (or the terminal
// has no job control): only then are its modes and screen ours to change.
bool InForeground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

void RestoreTerminal() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  const int saved_errno = errno;
  // A terminal handed back for a stop is already as it was.
  if (!given_back) {
    ssize_t ignored = write(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
    if (title_pushed) ignored = write(STDOUT_FILENO, kPopTitle, sizeof kPopTitle - 1);
    title_pushed = 0;
    if (left_behind) ignored = write(STDOUT_FILENO, left_behind, left_behind_size);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
  }
  given_back = 0;
  ReleaseStandardError();
  errno = saved_errno;
}

// Hands the terminal back as it was for the time the process is stopped,
// as RestoreTerminal does, but keeps the session.  Only async-signal-safe
// calls.
void GiveBackTerminal() {
  if (!terminal_taken || given_back || !InForeground()) return;
  given_back = 1;
  const int saved_errno = errno;
  ssize_t ignored = write(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
  if (title_pushed) ignored = write(STDOUT_FILENO, kPopTitle, sizeof kPopTitle - 1);
  title_pushed = 0;
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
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
  action.sa_flags = 0;  // no restart: a wait in poll() wakes
  sigaction(number, &action, nullptr);
}

// A stop (kill -TSTP, or a read or a change of modes from the background)
// gives the terminal back, then stops the process as the signal's default
// does; SIGCONT takes it again.  Ctrl-Z sends no signal in raw mode: it
// is an ordinary key.
void StopSignal(int number) {
  const int saved_errno = errno;
  GiveBackTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  // The signal is blocked while its handler runs: let it through, so that
  // the raise stops the process here and now.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(number);
  // Continued: the next stop comes here again.
  Handle(number, StopSignal);
  errno = saved_errno;
}

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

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
// them: the runtime ignores both, so that a refused write is an error the
// program sees.  The crash signals are left to the sanitizers in their
// builds.
constexpr int kTerminatingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
constexpr int kCoreSignals[] = {SIGABRT, SIGXCPU, SIGSYS, SIGTRAP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Sets raw mode.  `when` is TCSAFLUSH to drop what was typed before, or
// TCSADRAIN to keep it.  A change of modes from the background stops the
// process (SIGTTOU) and is tried again once it is continued.
void EnterRawMode(int when) {
  termios raw = saved_modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  while (tcsetattr(STDIN_FILENO, when, &raw) != 0 && errno == EINTR) {
  }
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
  for (int number : kStopSignals) HandleEnding(number, StopSignal);
  EnterRawMode(TCSAFLUSH);
  HoldStandardError();
  WriteTerminal(kTake);
  return true;
}

bool TerminalSessionOpen() { return terminal_taken != 0; }

bool TerminalGivenBack() { return given_back != 0; }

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
  if (!continued) return;
  continued = 0;
  if (!terminal_taken) return;
  // Continued in the background (bg), the change of modes stops the
  // process again (SIGTTOU) before anything is written; the shell's fg
  // continues it in the foreground, and the terminal is taken from there.
  // Keys typed meanwhile are kept.
  given_back = 0;
  EnterRawMode(TCSADRAIN);
  WriteTerminal(kTake);
}

void SetTerminalTitle(const std::string& title) {
  if (!terminal_taken || given_back) return;
  if (title.empty()) {
    if (title_pushed) WriteTerminal(kPopTitle);
    title_pushed = 0;
    return;
  }
  std::string sequence;
  if (!title_pushed) sequence = kPushTitle;
  title_pushed = 1;
  sequence += "\x1b]2;" + TerminalTitleText(title) + "\x1b\\";
  WriteTerminal(sequence);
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
