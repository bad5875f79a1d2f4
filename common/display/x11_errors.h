#pragma once

#include <SDL.h>

#include <string>

// SDL wakes its event wait by sending the window a message over a second
// connection to the X server. When the window is closed just after a key
// (Ctrl-Break, the last key of a run), the server may take that message
// after the window is gone and answer with an error, which Xlib's default
// handler turns into an exit with status 1 when SDL closes the connection.
// Installs, before SDL opens its video, a handler that drops exactly that
// error and passes every other to the handler in force before.
void IgnoreMessagesToClosedWindows();

// When the X server goes (the desktop's session ends, the server is
// killed), Xlib's default is to end the process from inside the call that
// found out, with exit status 1, and the exit handlers then close SDL's
// window over the dead connection, which waits for the server forever.
// Installs, before SDL opens its video, a handler that only notes the
// loss (telling it, with the `program`'s name, when it is not the
// window's), and for `window`'s connection lets the call that found it return,
// so that the window display can end the run as a closed window does.
// Every later call on that connection must be left out: some of Xlib's
// waits spin on it without end.
void NoticeLostConnections(const std::string& program);
void KeepRunningWhenLost(SDL_Window* window);
// True once a connection to the X server has been lost.
bool ConnectionLost();
// True once the handler has told of a loss (one not on the window's
// connection): Xlib is ending the process.
bool LossTold();
// Asks the X server `window` is on for an answer, one round trip; false
// when the connection has been lost, which a lost answer notes as above.
// A window not on X11 has nothing to ask: true unless a loss was noted.
bool ConnectionAnswers(SDL_Window* window);

// The file descriptor of the X server connection that SDL reads a window's
// events from, or -1 when the window is not on X11.  Readable when the
// server has sent something that SDL has not yet read.
int EventConnectionOf(SDL_Window* window);

// Sends parts of a window's SDL surface to the X server without waiting:
// SDL's update of a part waits for the server's answer after each one, a
// round trip (two wakes of the program, one of the server) for every
// step of a spinner.  The server takes the parts in order with whatever
// SDL sends over the same connection.
class WindowAreaSender {
 public:
  WindowAreaSender() = default;
  WindowAreaSender(const WindowAreaSender&) = delete;
  WindowAreaSender& operator=(const WindowAreaSender&) = delete;
  ~WindowAreaSender() { Close(); }

  // Readies the sender for `window`; false when the window is not on X11
  // or its surface's pixels are not laid out as the window's own.
  bool Open(SDL_Window* window);
  // Sends `area` of `surface` (the window's surface) to the same place in
  // the window; false, sending nothing, when the surface does not fit.
  bool Send(const SDL_Surface* surface, const SDL_Rect& area);
  // Lets go of what the sender holds on the server, before its window
  // closes.
  void Close();

 private:
  void* display_ = nullptr;  // the Xlib connection SDL draws on
  unsigned long window_ = 0;
  void* gc_ = nullptr;
  void* visual_ = nullptr;
  int depth_ = 0;
  unsigned long red_ = 0, green_ = 0, blue_ = 0;  // the visual's masks
};
