// The hardware cursor's two shapes.
#pragma once

// Turns the text cursor off (start line 6 with bit 5 set, end line 7).
void HideCursor();

// Shows a two-line cursor (scan lines 5 and 6).
void ShowCursor();
