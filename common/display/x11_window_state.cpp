// The window's full-screen state read from the X server: kept apart from
// the window display, since Xlib's names (Display, Window) clash with the
// package's own.
#include "x11_window_state.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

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
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return FullScreenState::kUnknown;
  ::Display* display = info.info.x11.display;
  // Atoms that no client has named yet cannot be held by anything.
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (supported == None || state == None || fullscreen == None) return FullScreenState::kUnknown;
  // A window manager that keeps the state says so on the root window.
  if (!ListHolds(display, DefaultRootWindow(display), supported, fullscreen))
    return FullScreenState::kUnknown;
  return ListHolds(display, info.info.x11.window, state, fullscreen) ? FullScreenState::kFullScreen
                                                                     : FullScreenState::kWindowed;
}
