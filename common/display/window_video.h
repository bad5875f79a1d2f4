// SDL's video, opened only on a driver that someone can see.
#pragma once

#include <string>

// Opens SDL's video on a driver that shows its windows to someone; false
// with `error` set when there is none (no desktop, or a driver that shows
// nothing standing in for one).
bool OpenVideo(std::string& error);
// Closes SDL's video, and with nothing else of SDL in use its own
// connections (the desktop bus among them) too.
void CloseVideo();
