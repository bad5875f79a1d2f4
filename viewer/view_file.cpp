// The display of one art file: the mode of the resolution setting, the
// file fed through the interpreter in blocks of 2048 bytes, paced by the
// speed setting, and the final key.
#include "displays.h"
#include "machine.h"
#include "ombrisk.h"

namespace ombrisk {

AnsiState ansi_state;

namespace {

DisplayOperations display;

// One delay unit is one read of the timer's control port, about a
// microsecond: char_delay / 4 units give about 0 to 4 ms a character.
void pace_character() { PortReadRepeated(kTimerControlPort, char_delay / 4u); }

}  // namespace

void set_display_mode(int mode) {
  if (mode == 2) {
    set_mini_display_mode();
    display = mini_display(GraphicsMemory());
  } else {
    set_text_display_mode(mode);
    display = screen_text_display(mode == 1 ? 50 : 25);
  }
  display.pace = char_delay != 0 ? pace_character : nullptr;
  display.key_waiting = KeyWaiting;
  hide_cursor();
  reset_ansi_state(ansi_state);
}

void view_file(int handle) {
  set_display_mode(resolution);
  static uint8_t block[2048];
  for (;;) {
    // A read error counts as the end of the file.
    size_t got = 0;
    if (DosRead(handle, block, sizeof block, got) != 0 || got == 0) break;
    if (interpret_block(ansi_state, display, block, got) == Flow::stop) break;
    if (got < sizeof block) break;
  }
  // Waits for a key, or takes at once the key that ended the display.
  read_key();
  IoCheck(DosClose(handle));
}

}  // namespace ombrisk
