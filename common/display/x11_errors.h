#pragma once

// SDL wakes its event wait by sending the window a message over a second
// connection to the X server. When the window is closed just after a key
// (Ctrl-Break, the last key of a run), the server may take that message
// after the window is gone and answer with an error, which Xlib's default
// handler turns into an exit with status 1 when SDL closes the connection.
// Installs, before SDL opens its video, a handler that drops exactly that
// error and passes every other to the handler in force before.
void IgnoreMessagesToClosedWindows();
