// Code page 437 and Unicode: the character set of the PC's text screen.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character that shows each code.  Code 0 is U+2400 and code
// 255 U+00A0, so that every code has a character of its own.
extern const char32_t kCp437ToUnicode[256];

// The code for a Unicode character, or -1 when the code page has none.
int UnicodeToCp437(char32_t c);

// Appends the UTF-8 bytes of a Unicode character.
void AppendUtf8(std::string& out, char32_t c);
