// ombrisk, the art viewer: program-wide settings and the procedures that
// the browser, the prompts and the viewer share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_interpreter.h"
#include "file_list.h"
#include "pc_constants.h"

namespace ombrisk {

// Settings for the run of the program; never written to disk.
constexpr size_t file_spec_capacity = 80;  // 79 characters and a zero
extern char file_spec[file_spec_capacity];
extern uint8_t resolution;   // 0 "80x25", 1 "80x50", 2 "320x200"
extern uint8_t speed;        // 0 "Presto" to 4 "Grave"
extern uint16_t char_delay;  // speed x 4096, set when a speed is confirmed

extern const char* const resolution_names[3];
extern const char* const speed_names[5];

// The key codes read_key gives.
// An ordinary key is its character code; an extended key is its scan code
// in the high byte.
constexpr uint16_t extended_key(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
constexpr uint16_t key_backspace = kKeyBackspace;
constexpr uint16_t key_enter = kKeyEnter;
constexpr uint16_t key_esc = kKeyEsc;
constexpr uint16_t key_f1 = extended_key(kScanF1);
constexpr uint16_t key_f2 = extended_key(kScanF2);
constexpr uint16_t key_f3 = extended_key(kScanF3);
constexpr uint16_t key_f4 = extended_key(kScanF4);
constexpr uint16_t key_up = extended_key(kScanUp);
constexpr uint16_t key_page_up = extended_key(kScanPgUp);
constexpr uint16_t key_left = extended_key(kScanLeft);
constexpr uint16_t key_right = extended_key(kScanRight);
constexpr uint16_t key_down = extended_key(kScanDown);
constexpr uint16_t key_page_down = extended_key(kScanPgDn);

// Browser screen (browser.cpp).
uint16_t read_key();
void enter_ui_mode();
void hide_cursor();
void draw_browser(const FileEntry* top);
void draw_file_window(const FileEntry* p);
void draw_entry(const FileEntry* e);
void put_formatted(const char* format, const char* text);
void show_help();

// Setting prompts and path entry (settings.cpp).
void choose_speed();
void choose_resolution();
// True when a new spec was taken and the list replaced.
bool edit_path(const FileEntry* current);
std::string compose_spec(std::string_view typed);
// Copies a spec into file_spec when it fits; false (and nothing changed)
// when it is longer than 79 characters.
bool set_file_spec(std::string_view spec);
void report_long_spec();

// The display of one file (view_file.cpp).
extern AnsiState ansi_state;
void set_display_mode(int mode);
void view_file(int handle);

void ombrisk_main(const std::vector<std::string>& args);

}  // namespace ombrisk
