#include "x11_errors.h"

#include <atomic>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

namespace {

XErrorHandler previous_handler = nullptr;
bool installed = false;
bool noticing = false;
std::atomic<bool> lost{false};
std::atomic<bool> told{false};  // a loss the handler has told
std::string program_name;
std::atomic<Display*> kept{nullptr};  // the connection whose loss ends the run

int DropMessagesToClosedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}

// Xlib's own handler prints a message and ends the process; this one only
// notes the loss.  What Xlib does next is the connection's exit handler's:
// the default one ends the process still, with status 1, so a loss that
// the window display will not see (while the window opens) is told here.
int NoteLostConnection(Display* display) {
  lost.store(true);
  if (display != kept.load() && !told.exchange(true))
    std::fprintf(stderr, "%s: the connection to the desktop was lost\n", program_name.c_str());
  return 0;
}

// Returning lets the call that found the loss return; the connection then
// takes no more requests.
void ReturnFromLostConnection(Display*, void*) {}

}  // namespace

void NoticeLostConnections(const std::string& program) {
  if (noticing) return;
  noticing = true;
  program_name = program;
  XSetIOErrorHandler(NoteLostConnection);
}

void KeepRunningWhenLost(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  kept.store(info.info.x11.display);
  XSetIOErrorExitHandler(info.info.x11.display, ReturnFromLostConnection, nullptr);
}

bool ConnectionLost() { return lost.load(); }

bool LossTold() { return told.load(); }

bool ConnectionAnswers(SDL_Window* window) {
  if (lost.load()) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // The loss, if the server is gone, is found on the way and noted by the
  // handler above, which lets the call return.
  XSync(info.info.x11.display, False);
  return !lost.load();
}

void IgnoreMessagesToClosedWindows() {
  // A second installation would save this handler as its own predecessor and recurse.
  if (installed) return;
  installed = true;
  previous_handler = XSetErrorHandler(DropMessagesToClosedWindows);
}

int EventConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

bool WindowAreaSender::Open(SDL_Window* window) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return false;
  if (attributes.depth != 24 && attributes.depth != 32) return false;
  GC gc = XCreateGC(display, info.info.x11.window, 0, nullptr);
  if (!gc) return false;
  display_ = display;
  window_ = info.info.x11.window;
  gc_ = gc;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  red_ = attributes.visual->red_mask;
  green_ = attributes.visual->green_mask;
  blue_ = attributes.visual->blue_mask;
  return true;
}

bool WindowAreaSender::Send(const SDL_Surface* surface, const SDL_Rect& area) {
  if (!display_ || !surface || surface->format->BytesPerPixel != 4 || surface->format->Rmask != red_ ||
      surface->format->Gmask != green_ || surface->format->Bmask != blue_)
    return false;
  ::Display* display = static_cast<::Display*>(display_);
  XImage* image = XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                               0, static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                               static_cast<unsigned>(surface->h), 32, surface->pitch);
  if (!image) return false;
  // The surface's pixels are 32-bit words in the host's order.
  image->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  XPutImage(display, window_, static_cast<GC>(gc_), image, area.x, area.y, area.x, area.y,
            static_cast<unsigned>(area.w), static_cast<unsigned>(area.h));
  image->data = nullptr;  // the surface's, not the image's to free
  XDestroyImage(image);
  XFlush(display);
  return true;
}

void WindowAreaSender::Close() {
  if (display_ && gc_) XFreeGC(static_cast<::Display*>(display_), static_cast<GC>(gc_));
  display_ = nullptr;
  gc_ = nullptr;
}
