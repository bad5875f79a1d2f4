// The browser screen: the UI mode, the stored screens, the file window and
// the three setting fields.
#include <cstdio>

#include "HelpScreen.h"
#include "MainScreen.h"
#include "UiFont.h"
#include "machine.h"
#include "ombrisk.h"

namespace ombrisk {

// The BIOS read gives the ASCII code and the scan code of one key together;
// the ASCII code counts when it is not zero.  The read itself waits for the
// key, without spinning on the host.
uint16_t read_key() {
  const uint16_t key = BiosReadKey();
  const uint8_t ascii = key & 0xFF;
  return ascii != 0 ? ascii : static_cast<uint16_t>(key & 0xFF00);
}

void enter_ui_mode() {
  SetVideoMode(kTextMode);
  LoadFont(UiFont, 16, 256, 0, 0);
}

void hide_cursor() { SetCursorShape(0x20, 0x20); }

void put_formatted(const char* format, const char* text) {
  char line[96];
  std::snprintf(line, sizeof line, format, text);
  PutString(line);
}

void draw_entry(const FileEntry* e) { put_formatted(" %-12s ", e->name); }

void draw_file_window(const FileEntry* p) {
  SetForeground(15);
  if (p) {
    SetBackground(1);
    MoveCursor(3, 5);
    draw_entry(p);
  }
  SetBackground(0);
  const FileEntry* e = p;
  for (int row = 6; row <= 20; ++row) {
    MoveCursor(3, row);
    if (e) e = e->next;
    if (e) {
      draw_entry(e);
    } else {
      PutString("              ");
    }
  }
}

void draw_browser(const FileEntry* top) {
  enter_ui_mode();
  hide_cursor();
  CopyToScreen(MainScreen, MainScreen_size);
  draw_file_window(top);
  MoveCursor(35, 22);
  put_formatted(" %-7s  ", resolution_names[resolution]);
  MoveCursor(62, 22);
  put_formatted(" %-8s ", speed_names[speed]);
  MoveCursor(29, 23);
  put_formatted(" %-12.41s", file_spec);
}

void show_help() {
  enter_ui_mode();
  hide_cursor();
  CopyToScreen(HelpScreen, HelpScreen_size);
  read_key();
}

}  // namespace ombrisk
