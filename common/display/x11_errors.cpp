/*
 * Drops the BadWindow error of an X_SendEvent request and chains the others to the earlier
 * handler.
 */
#include "x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

XErrorHandler previous_handler = nullptr;
bool installed = false;

int DropMessagesToClosedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void IgnoreMessagesToClosedWindows() {
  // A second installation would save this handler as its own predecessor and recurse.
  if (installed) return;
  installed = true;
  previous_handler = XSetErrorHandler(DropMessagesToClosedWindows);
}
