// ombrisk, the art viewer: start-up and the browser loop.
#include <cstring>

#include "machine.h"
#include "ombrisk.h"

namespace ombrisk {

namespace {

// The old entry is redrawn on background 0 before `current` steps on, then the new one on
// background 1. Both references change together, so `cursor_row` stays the row where `current` is
// drawn. At the list's end, or on an empty list, nothing changes.
void move_down(const FileEntry*& current, int& cursor_row) {
  if (!current || !current->next) return;
  SetBackground(0);
  MoveCursor(3, cursor_row);
  draw_entry(current);
  cursor_row += 1;
  // The window's 16 entries fill rows 5 to 20. A step down from row 20 gives 21, so the entries
  // scroll up one, the old one to row 19, and the new one takes row 20.
  if (cursor_row == 21) {
    ScrollWindowUp(4, 3, 19, 15, 7);
    cursor_row = 20;
  }
  current = current->next;
  MoveCursor(3, cursor_row);
  SetBackground(1);
  draw_entry(current);
}

void move_up(const FileEntry*& current, int& cursor_row) {
  if (!current || !current->prev) return;
  SetBackground(0);
  MoveCursor(3, cursor_row);
  draw_entry(current);
  cursor_row -= 1;
  if (cursor_row == 4) {
    ScrollWindowDown(4, 3, 19, 15, 7);
    cursor_row = 5;
  }
  current = current->prev;
  MoveCursor(3, cursor_row);
  SetBackground(1);
  draw_entry(current);
}

void view_current(const FileEntry* current) {
  if (!current) return;
  int handle = -1;
  // Opened by the host's name, since `name` may be cut to 12 characters. A file that fails to open
  // is passed over silently.
  if (DosOpenRead(current->host_name, handle) == 0) view_file(handle);
}

void browse() {
  const FileEntry* current = file_list.head;
  int cursor_row = 5;
  for (;;) {
    switch (read_key()) {
      case key_esc:
        // Mode 3 clears the screen and brings back the standard font and
        // cursor.
        SetVideoMode(kTextMode);
        // EndProgram does not return, so this case cannot run on into key_enter.
        EndProgram(0);
      case key_enter:
        view_current(current);
        // The redraw puts `current` on the window's top row wherever it stood before, hence row 5.
        draw_browser(current);
        cursor_row = 5;
        break;
      case key_f1:
        show_help();
        draw_browser(current);
        cursor_row = 5;
        break;
      case key_f2:
        choose_speed();
        break;
      case key_f3:
        choose_resolution();
        break;
      case key_f4:
        if (edit_path(current)) current = file_list.head;
        cursor_row = 5;
        break;
      case key_down:
        move_down(current, cursor_row);
        break;
      case key_up:
        move_up(current, cursor_row);
        break;
      case key_page_down:
        // One window's worth of single steps, stopping at the last entry: from the 10th of 12
        // entries only two steps count, and the 12th is then listed alone.
        for (int i = 0; i < 16; ++i) {
          if (current && current->next) current = current->next;
        }
        draw_file_window(current);
        cursor_row = 5;
        break;
      case key_page_up:
        for (int i = 0; i < 16; ++i) {
          if (current && current->prev) current = current->prev;
        }
        draw_file_window(current);
        cursor_row = 5;
        break;
      default:
        break;
    }
  }
}

}  // namespace

void ombrisk_main(const std::vector<std::string>& args) {
  // An argument longer than file_spec holds is refused: the default spec
  // stays and the user is told once the browser shows.
  bool refused = false;
  if (!args.empty()) {
    if (set_file_spec(args[0])) {
      // Has to come before build_file_list, which searches with the spec this leaves.
      change_to_spec_directory();
    } else {
      refused = true;
    }
  }
  build_file_list();
  draw_browser(file_list.head);
  // Comes after draw_browser, whose mode change and screen copy would wipe the message.
  if (refused) report_long_spec();
  browse();
}

}  // namespace ombrisk

namespace {

// What --help says of ombrisk itself.
constexpr char usage[] =
    "Usage: ombrisk [HOST OPTIONS] [FILE SPEC]\n"
    "The Zovar ANSI art viewer: lists the files matching FILE SPEC (default *.ZVR in\n"
    "the current directory), a DOS path and pattern such as 'C:\\ART\\*.ANS' or\n"
    "'art/*.ans'; C: is the host's root and / serves as well as \\. Quote a pattern,\n"
    "or the shell expands it.\n"
    "Keys: Up and Down move, PgUp and PgDn a page, Enter shows the file (any key stops\n"
    "  the drawing, another returns), F1 help, F2 speed, F3 resolution (80x25, 80x50,\n"
    "  320x200), F4 a new path or pattern, Esc ends.\n"
    "\n";

}  // namespace

// The program's entry: the host's main and the page start it by this name.
int ombrisk_entry(int argc, char** argv) {
  return RunProgram(argc, argv, "ombrisk", ombrisk::ombrisk_main, usage);
}
