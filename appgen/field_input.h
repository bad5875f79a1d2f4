// Reading one field of a form, typed in place on the text screen with an
// animated spinner for a cursor.
#pragma once

#include <cstdint>

// The spinner's four glyphs, shown in this order and again from the first:
// a quarter turn anticlockwise per step.
extern const uint8_t SpinnerGlyphs[4];

// Shows the spinner in the cursor's cell until a key waits, reads the key,
// echoes it (Backspace puts the cell's placeholder back) and returns its
// character code.
uint8_t ReadKeySpinning(unsigned delay);

// Reads one field of `length` keys from the cursor position: it ends on
// Enter, on Esc, or once as many keys as the length have been counted.
void InputField(uint8_t length);
