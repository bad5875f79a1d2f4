// The cursor shapes, set through the video BIOS cursor-type service:
// CX = 2607h (start line 6 with bit 5 set, which hides the cursor, end
// line 7) and CX = 0506h (scan lines 5 and 6).
#include "cursor.h"

#include "machine.h"

void HideCursor() { SetCursorShape(0x26, 0x07); }

void ShowCursor() { SetCursorShape(0x05, 0x06); }
