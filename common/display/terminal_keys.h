// The terminal's key sequences decoded into PC keys: the bytes a terminal
// sends for a key (plain characters, control codes, ESC sequences for the
// cursor and function keys, ESC before a character for Alt) become the BIOS
// (ascii, scan) pairs the PC keyboard gives for the same key.
//
// Ctrl-\ (byte 0x1C) is the terminal's Ctrl-Break, since the terminal has
// no key of its own for it; Ctrl-C is the ordinary key 3.
#pragma once

#include <string>
#include <vector>

#include "pc_keys.h"

struct TerminalKey {
  bool ctrl_break = false;
  BiosKey key;
};

// Decodes the complete keys at the front of `input` and erases their bytes.
// An ESC that may still be the start of a sequence stays in `input` unless
// `flush` is set (no more bytes came in time): then it is the Esc key.
void DecodeTerminalKeys(std::string& input, bool flush, std::vector<TerminalKey>& keys);
