// Code page 437 and Unicode, from the one table of cp437_table.inc.
#include "cp437.h"

const char32_t kCp437ToUnicode[256] = {
#include "cp437_table.inc"
};

// Scans the table upward from code 0, so 0 is a valid match and callers must test for a negative
// result instead.
int UnicodeToCp437(char32_t c) {
  for (int i = 0; i < 256; ++i) {
    if (kCp437ToUnicode[i] == c) return i;
  }
  return -1;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The lead byte carries the bits above the low six: U+00E9 gives 0xC3 here, then 0xA9 from the
    // remaining six.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
