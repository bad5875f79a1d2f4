// The SAUCE record that art files carry after their end-of-file mark: a
// 128-byte record at the very end ("SAUCE00"), with an optional comment
// block ("COMNT" and 64 bytes a line) just before it.  A pure reader of
// the file's last bytes that trusts none of the record's sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Sauce {
  // The text fields as UTF-8 from code page 437, trailing spaces and what
  // follows a NUL dropped; control bytes written as \xNN.
  std::string title, author, group;
  std::string date;              // "YYYY-MM-DD", or "" when the record's date is no date
  std::string date_field;        // the record's eight date bytes as they are
  uint32_t file_size = 0;        // the size the record gives the art before it
  bool file_size_sound = false;  // whether that size fits the file
  uint8_t data_type = 0, file_type = 0;
  uint16_t info[4] = {};              // TInfo1 to TInfo4 (for character art: width and height)
  uint8_t flags = 0;                  // TFlags: bit 0 iCE colours, bits 1-2 letter spacing, 3-4 aspect
  std::string font;                   // TInfoS, the font's name
  std::vector<std::string> comments;  // the comment block's lines, when it is where the record says
};

// The most of a file's end that the record and its comment block can take.
constexpr size_t kSauceTailBytes = 128 + 5 + 64 * 255 + 16;

// Reads the record from `tail`, the last `size` bytes of a file of
// `file_size` bytes; false when they end with no record.
bool ReadSauce(const uint8_t* tail, size_t size, uint64_t file_size, Sauce& sauce);

// The record of the file at `path`, read from its last bytes; false when
// it has none or cannot be read.
bool ReadSauceFile(const std::string& path, Sauce& sauce);

// "TITLE by AUTHOR of GROUP" with the parts the record has; "" when it has
// none of them.
std::string SauceCaption(const Sauce& sauce);
