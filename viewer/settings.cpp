// The speed and resolution prompts and the path entry, on the prompt line
// (row 25) of the browser.
#include <cstring>
#include <string>

#include "machine.h"
#include "ombrisk.h"

namespace ombrisk {

char file_spec[file_spec_capacity] = "*.ZVR";
uint8_t resolution = 0;
uint8_t speed = 0;
uint16_t char_delay = 0;

const char* const resolution_names[3] = {"80x25", "80x50", "320x200"};
const char* const speed_names[5] = {"Presto", "Allegro", "Moderato", "Andante", "Grave"};

namespace {

struct SettingPrompt {
  const char* label;         // written at column 1, row 25
  const char* const* names;  // the choices
  int count;
  const char* choice_format;  // each choice
  int first_column;           // column of choice 0
  int column_step;            // columns from one choice to the next
  int field_column;           // the browser's field on row 22
  const char* field_format;
};

constexpr SettingPrompt speed_prompt = {"Viewing Speed: ", speed_names, 5, " %-8s ", 16, 10, 62, " %-8s "};
constexpr SettingPrompt resolution_prompt = {"Resolution: ", resolution_names, 3, " %-7s ", 13, 9, 35,
                                             " %-7s "};

void draw_choice(const SettingPrompt& prompt, int i, int background) {
  SetBackground(background);
  MoveCursor(prompt.first_column + prompt.column_step * i, 25);
  put_formatted(prompt.choice_format, prompt.names[i]);
}

void clear_prompt_line() {
  SetBackground(0);
  MoveCursor(1, 25);
  for (int i = 0; i < 10; ++i) PutString("       ");
}

// The setting follows the highlight as it moves; Enter only ends the
// prompt, and every other key, Esc included, is ignored.
void choose_setting(const SettingPrompt& prompt, uint8_t& setting) {
  SetBackground(0);
  MoveCursor(1, 25);
  PutString(prompt.label);
  for (int i = 0; i < prompt.count; ++i) draw_choice(prompt, i, i == setting ? 1 : 0);
  SetBackground(0);
  for (;;) {
    const uint16_t key = read_key();
    if (key == key_enter) break;
    if (key == key_right || key == key_left) {
      draw_choice(prompt, setting, 0);
      if (key == key_right && setting < prompt.count - 1) setting += 1;
      if (key == key_left && setting > 0) setting -= 1;
      draw_choice(prompt, setting, 1);
      SetBackground(0);
    }
  }
  clear_prompt_line();
  MoveCursor(prompt.field_column, 22);
  put_formatted(prompt.field_format, prompt.names[setting]);
}

}  // namespace

void choose_speed() {
  choose_setting(speed_prompt, speed);
  char_delay = static_cast<uint16_t>(speed * 4096);
}

void choose_resolution() { choose_setting(resolution_prompt, resolution); }

bool set_file_spec(std::string_view spec) {
  if (spec.size() >= file_spec_capacity) return false;
  std::memcpy(file_spec, spec.data(), spec.size());
  file_spec[spec.size()] = 0;
  return true;
}

// A spec that does not fit is refused with a note on the prompt line; the
// spec, the list and the current directory stay as they were.
void report_long_spec() {
  SetForeground(15);
  SetBackground(0);
  MoveCursor(1, 25);
  PutString("Path too long: at most 79 characters.  Press any key.");
  read_key();
  clear_prompt_line();
}

std::string compose_spec(std::string_view typed) {
  std::string spec;
  const bool has_dot = typed.find('.') != std::string_view::npos;
  if (has_dot && last_separator(typed) == std::string_view::npos) {
    // Typing only a pattern keeps the directory.
    const std::string_view old = file_spec;
    const size_t separator = last_separator(old);
    if (separator != std::string_view::npos) spec = old.substr(0, separator + 1);
    spec += typed;
  } else {
    spec = typed;
  }
  if (spec.find('.') == std::string::npos) {
    // A typed directory lists all its files.
    if (spec.empty() || (spec.back() != '\\' && spec.back() != '/')) spec += '\\';
    spec += "*.*";
  }
  return spec;
}

bool edit_path(const FileEntry* current) {
  MoveCursor(1, 25);
  SetBackground(0);
  PutString("Path: ");
  // The hardware cursor stays hidden; the echo shows where typing goes.
  // The 80th character ends the entry as Enter would.
  std::string typed;
  while (typed.size() < 80) {
    const uint16_t key = read_key();
    if (key == key_enter) break;
    if (key == key_backspace) {
      if (!typed.empty()) {
        typed.pop_back();
        PutString("\b \b");
      }
      continue;
    }
    if (key < 32 || key >= 256) continue;
    char c = static_cast<char>(key);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    typed += c;
    PutChar(static_cast<uint8_t>(c));
  }
  if (!set_file_spec(compose_spec(typed))) {
    draw_browser(current);
    report_long_spec();
    return false;
  }
  change_to_spec_directory();
  release_file_list();
  build_file_list();
  SetBackground(0);
  draw_browser(file_list.head);
  return true;
}

}  // namespace ombrisk
