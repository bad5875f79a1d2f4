#include "standard_error.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

// In a sanitizer build the sanitizer's reports go straight to the real
// standard error: they are written by a process that may die before it
// writes out what was held.
#include "sanitizer_build.h"
#ifdef ZOVAR_SANITIZER_BUILD
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// How many holds are open, and while standard error is diverted: the real
// one, and the memory file that takes its place.
int holds = 0;
volatile sig_atomic_t real_stderr = -1;
volatile sig_atomic_t held_stderr = -1;

#ifdef ZOVAR_SANITIZER_BUILD
void SanitizerReportsTo(int fd) {
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
}
#else
void SanitizerReportsTo(int) {}
#endif

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void Divert() {
  if (!SameTerminal(STDOUT_FILENO, STDERR_FILENO)) return;
  const int held = memfd_create("held standard error", MFD_CLOEXEC);
  if (held < 0) return;
  std::fflush(stderr);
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

// Puts standard error back and writes out what it held.
void WriteOut() {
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

}  // namespace

void HoldStandardError() {
  if (holds++ == 0) Divert();
}

void ReleaseStandardError() {
  if (holds == 0) return;
  if (--holds == 0) WriteOut();
}

void ReleaseStandardErrorNow() {
  holds = 0;
  WriteOut();
}

StandardErrorCapture::StandardErrorCapture() {
  file_ = memfd_create("captured standard error", MFD_CLOEXEC);
  if (file_ < 0) return;
  std::fflush(stderr);
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || dup2(file_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(file_);
    saved_ = file_ = -1;
  }
}

StandardErrorCapture::~StandardErrorCapture() { Finish(); }

std::string StandardErrorCapture::Finish() {
  std::string text;
  if (file_ < 0) return text;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  char buffer[4096];
  ssize_t n;
  lseek(file_, 0, SEEK_SET);
  // A library that lists every card it cannot find writes a few lines; a
  // megabyte is more than any of them says.
  while ((n = read(file_, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20)) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(file_);
  saved_ = file_ = -1;
  return text;
}
