// ombrisk, the art viewer: program-wide settings and the procedures that
// the browser, the prompts and the viewer share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_interpreter.h"
#include "file_list.h"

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
constexpr uint16_t key_backspace = 8;
constexpr uint16_t key_enter = 13;
constexpr uint16_t key_esc = 27;
constexpr uint16_t key_f1 = 0x3b00;
constexpr uint16_t key_f2 = 0x3c00;
constexpr uint16_t key_f3 = 0x3d00;
constexpr uint16_t key_f4 = 0x3e00;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_page_up = 0x4900;
constexpr uint16_t key_left = 0x4b00;
constexpr uint16_t key_right = 0x4d00;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_page_down = 0x5100;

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
