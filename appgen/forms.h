// The five application forms: their stored screens, the fields visited in
// order, and the files the filled-in screens are written to.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// One input field: a run of `length` placeholder cells from (column, row),
// both 1-based; the length is the number of keys the field takes.
struct FieldSpec {
  uint8_t column;
  uint8_t row;
  uint8_t length;
};

struct FormSpec {
  const unsigned char* screen;  // 4000 bytes
  std::span<const FieldSpec> fields;
  const char* file_name;
};

// The forms of menu entries 1 to 5: ANSI artist, VGA artist, coder, module
// composer, distribution site.
extern const FormSpec kForms[5];

// Puts the form's screen up, reads every field in order and writes the
// screen to the form's file.
void FillForm(const FormSpec& form);

// Writes the 4000 bytes of the text screen to the file, replacing any
// earlier contents; a failing file operation is a run-time error stop.
void SaveScreen(std::string_view file_name);
