// The window display's sleep and its wakes.
#include "window_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <utility>

#include "monotonic_clock.h"
#include "x11_errors.h"

void WindowWaker::Open(SDL_Window* window) {
  connection_ = EventConnectionOf(window);
  if (connection_ >= 0) timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  std::lock_guard<std::mutex> lock(lock_);
  event_ = SDL_RegisterEvents(1);
  if (timer_ >= 0) wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The moment is a timer's: a timeout of poll's own may end late by a
// thousandth of its length (6 ms in a 6-second wait), which would make a
// program that waits and then looks for the next retrace miss it.
void WindowWaker::SleepUntil(int64_t until) {
  itimerspec moment{};
  moment.it_value = {static_cast<time_t>(until / kNsPerSecond), static_cast<long>(until % kNsPerSecond)};
  if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &moment, nullptr) != 0) return;
  // The wake's count is left: every sleep after it ends at once too.
  pollfd sources[3] = {{connection_, POLLIN, 0}, {timer_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  ::poll(sources, 3, -1);
}

// An event of the window's own kind, which SDL's wait takes as any other,
// and a count on the descriptor that the sleep on the X connection
// watches beside it.
void WindowWaker::Wake() {
  std::lock_guard<std::mutex> lock(lock_);
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
      // Full already: the sleep wakes all the same.
    }
  }
  if (event_ == static_cast<Uint32>(-1) || event_ == 0) return;
  // The sleep on the X connection watches the count; SDL's event would
  // also write to SDL's second connection to the desktop, which, once the
  // desktop is gone, ends the process before the run can end.
  if (exact() || ConnectionLost()) return;
  SDL_Event event{};
  event.type = event_;
  SDL_PushEvent(&event);
}

void WindowWaker::StopWakes() {
  std::lock_guard<std::mutex> lock(lock_);
  event_ = 0;
  if (wake_fd_ >= 0) ::close(std::exchange(wake_fd_, -1));
}

void WindowWaker::Close() {
  StopWakes();
  if (timer_ >= 0) ::close(std::exchange(timer_, -1));
}
