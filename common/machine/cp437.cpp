// Code page 437 and Unicode, from the one table of cp437_table.inc.
#include "cp437.h"

const char32_t kCp437ToUnicode[256] = {
#include "cp437_table.inc"
};

int UnicodeToCp437(char32_t c) {
  for (int i = 0; i < 256; ++i) {
    if (kCp437ToUnicode[i] == c) return i;
  }
  return -1;
}
