#include "field_input.h"

#include "machine.h"

const uint8_t SpinnerGlyphs[4] = {0x1E, 0x11, 0x1F, 0x10};

namespace {

constexpr uint8_t kPlaceholder = 4;
constexpr unsigned kSpinnerStep = 40;

}  // namespace

uint8_t ReadKeySpinning(unsigned delay) {
  const int x = CursorColumn();
  const int y = CursorRow();
  int index = 0;
  // Each glyph stays for the delay, with a space written between two
  // glyphs; when a key waits the cell holds that space.
  do {
    PutChar(SpinnerGlyphs[index]);
    MoveCursor(x, y);
    Pause(delay);
    PutChar(' ');
    MoveCursor(x, y);
    index = (index + 1) % 4;
  } while (!KeyWaiting());

  const uint8_t character = WaitKey();
  PutChar(character);
  if (character == kKeyBackspace) {
    // The spinner's cell gets its dark-grey placeholder back and the
    // cursor goes one cell left; at column 1 MoveCursor ignores the move.
    SetForeground(8);
    MoveCursor(x, y);
    PutChar(kPlaceholder);
    SetForeground(7);
    MoveCursor(x - 1, y);
  }
  return character;
}

void InputField(uint8_t length) {
  const int start_column = CursorColumn();
  const int start_row = CursorRow();
  // A count of keys, not of characters on the screen: every key but
  // Backspace adds one, and Backspace takes one away unless it was pressed
  // in the field's first cell.
  int count = 0;
  uint8_t character;
  do {
    if (CursorColumn() < start_column || CursorRow() < start_row) MoveCursor(start_column, start_row);
    character = ReadKeySpinning(kSpinnerStep);
    const int column = CursorColumn();
    if (character != kKeyBackspace) {
      ++count;
    } else if (column >= start_column && count > 0) {
      // In a field that starts in column 1 the cursor cannot go left of
      // the start, so a Backspace in the first cell would count too; the
      // count never goes below 0, which would leave the field taking
      // another 256 keys.
      --count;
    }
  } while (character != kKeyEnter && character != kKeyEsc && count != length);
}
