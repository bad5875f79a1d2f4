// The window's full-screen state and its size read from the X server:
// kept apart from the window display, since Xlib's names (Display, Window)
// clash with the package's own.
#include "x11_window_state.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The X server and the window of an SDL window; false off X11.
bool X11Of(SDL_Window* window, ::Display*& display, ::Window& x_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  x_window = info.info.x11.window;
  return true;
}

// True when the property `name` of `window` is a list of atoms holding
// `wanted`.
bool ListHolds(::Display* display, ::Window window, Atom name, Atom wanted) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, XA_ATOM, &type, &format, &count, &left,
                         &data) != Success) {
    return false;
  }
  bool holds = false;
  if (data && type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !holds; ++i) holds = atoms[i] == wanted;
  }
  if (data) XFree(data);
  return holds;
}

}  // namespace

FullScreenState WindowManagerFullScreen(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window x_window = None;
  if (!X11Of(window, display, x_window)) return FullScreenState::kUnknown;
  // Atoms that no client has named yet cannot be held by anything.
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (supported == None || state == None || fullscreen == None) return FullScreenState::kUnknown;
  // A window manager that keeps the state says so on the root window.
  if (!ListHolds(display, DefaultRootWindow(display), supported, fullscreen))
    return FullScreenState::kUnknown;
  return ListHolds(display, x_window, state, fullscreen) ? FullScreenState::kFullScreen
                                                         : FullScreenState::kWindowed;
}

bool X11WindowSize(SDL_Window* window, int& width, int& height) {
  ::Display* display = nullptr;
  ::Window x_window = None;
  if (!X11Of(window, display, x_window)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, x_window, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}
