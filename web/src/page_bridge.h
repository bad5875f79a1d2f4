// The few calls between the C++ side of the page and its JavaScript: the
// canvas, the key queue, the area the picture may fill and the sleep that
// hands the thread back to the browser.  The JavaScript side is the page
// object handed to the module (web/site/page.js).
#pragma once

#include <cstdint>

// The program has started: the page's title names it.
void PageProgramStarted(const char* name);
// The area the scaled picture may fill, in device pixels; 0 x 0 for a bare
// page, which shows the frame unscaled.
void PageArea(int& width, int& height);
// Shows `width` x `height` dots of RGBA (red in the lowest byte), the
// picture of a `frame_width` x `frame_height` frame.
void PageShow(const uint32_t* rgba, int width, int height, int frame_width, int frame_height);
// The next key event the page has queued, or -1 (see page_keys.h).
int PageNextKey();
// Hands the thread to the browser for up to `milliseconds`; a key event
// ends the sleep early.
void PageSleep(int milliseconds);
