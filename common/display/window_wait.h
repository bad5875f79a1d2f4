// How the window display sleeps while the program waits, and how another
// thread wakes it.  On X11 the sleep is one poll of the X server's
// connection, to the nanosecond, beside a timer and a count of wakes; off
// X11 SDL's own wait serves, and a wake is an event of the window's own
// kind.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>

class WindowWaker {
 public:
  WindowWaker() = default;
  WindowWaker(const WindowWaker&) = delete;
  WindowWaker& operator=(const WindowWaker&) = delete;
  ~WindowWaker() { Close(); }

  // Readies the sleep and the wakes for `window`.
  void Open(SDL_Window* window);
  // True when the sleep is the exact one on the X server's connection.
  bool exact() const { return connection_ >= 0 && timer_ >= 0 && wake_fd_ >= 0; }
  // Sleeps until the X server sends something, a wake comes or the moment
  // `until` (on MonotonicNs).  Only when exact().
  void SleepUntil(int64_t until);
  // Ends the sleep going on, or the next one; called from any thread.
  void Wake();
  // No wake reaches SDL from now on: it is about to close.
  void StopWakes();
  void Close();

 private:
  int connection_ = -1;  // the X server connection SDL reads events from, or -1
  int timer_ = -1;       // the timer that ends a sleep on the connection
  // The event type that wakes a wait (0 while none may be sent), and the
  // descriptor that counts the wakes for the sleep on the connection,
  // under their lock: the wake comes from another thread.
  std::mutex lock_;
  Uint32 event_ = 0;
  int wake_fd_ = -1;
};
