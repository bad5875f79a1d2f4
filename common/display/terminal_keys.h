// The terminal's key sequences decoded into PC keys: the bytes a terminal
// sends for a key (plain characters, control codes, ESC sequences for the
// cursor and function keys, ESC before a character for Alt) become the BIOS
// (ascii, scan) pairs the PC keyboard gives for the same key.
//
// Ctrl-\ (byte 0x1C) is the terminal's Ctrl-Break, since the terminal has
// no key of its own for it; Ctrl-C is the ordinary key 3.
//
// Mouse reports (SGR's ESC [ < b ; x ; y M and the older ESC [ M and three
// bytes), sent while the display has them turned on, give the wheel's
// turns; the mouse's other reports are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc_constants.h"
#include "pc_keys.h"

// What a key or a mouse report asks of the display's view rather than of
// the program: the mouse wheel turned, or Shift+PgUp / Shift+PgDn pressed.
enum class ViewRequest : uint8_t { kNone, kWheelBack, kWheelForward, kPageBack, kPageForward };

struct TerminalKey {
  bool ctrl_break = false;
  BiosKey key;
  // A wheel report carries no key; Shift+PgUp and Shift+PgDn carry the
  // PgUp or PgDn the program gets when the display does not take them.
  ViewRequest view = ViewRequest::kNone;
};

// How long the bytes at the end of the input have waited for more.
enum class InputWait : uint8_t {
  kMore,      // more may come: an unfinished key stays
  kEscape,    // the short wait is over: a lone ESC is the Esc key
  kSequence,  // the long wait is over too: an unfinished sequence is dropped
};

// Decodes the complete keys at the front of `input` and erases their bytes.
// What may still be the start of a key stays in `input` until it has
// waited: a lone ESC is the Esc key after the short wait, an unfinished
// UTF-8 character is dropped then; a sequence that has begun (ESC [ or
// ESC O and more) is dropped, never typed, after the long wait; ESC [ and
// ESC O alone are then taken as Alt with [ or O, the keys that send them.
void DecodeTerminalKeys(std::string& input, InputWait waited, std::vector<TerminalKey>& keys);

// The terminal's input as its bytes arrive: complete keys are decoded at
// once.  An ESC that no more bytes follow counts as the Esc key once
// kEscapeTimeoutNs have passed since it began to wait; a sequence that has
// begun waits kSequenceTimeoutNs for its end, as a slow link may split a
// mouse report or a key's sequence anywhere.
class TerminalInput {
 public:
  static constexpr int64_t kEscapeTimeoutNs = 50 * kNsPerMs;
  static constexpr int64_t kSequenceTimeoutNs = 1000 * kNsPerMs;

  // Bytes read from the terminal at `now_ns`.
  void Add(const char* bytes, size_t count, int64_t now_ns);
  // The keys the bytes so far complete at `now_ns`.
  void Decode(int64_t now_ns, std::vector<TerminalKey>& keys);
  // True while bytes wait for the rest of a key.
  bool Waiting() const { return !bytes_.empty(); }
  // When the waiting bytes are next decided on: the short wait's end for a
  // lone ESC (or part of a character), the long wait's for a sequence.
  int64_t FlushAt() const;

 private:
  std::string bytes_;
  int64_t waiting_since_ = 0;
  int64_t last_arrival_ = 0;
};
