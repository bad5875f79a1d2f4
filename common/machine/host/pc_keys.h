// The BIOS key codes a PC keyboard gives: the (ascii, scan code) pair that
// the keyboard service returns for a key and the shift keys held with it.
// The window and terminal displays translate their host's keys through
// these tables.
#pragma once

#include <cstdint>

struct BiosKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool valid = false;  // false: the standard keyboard service gives nothing
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Keys that type no character of their own.
enum class PcKey {
  kEnter,
  kEsc,
  kBackspace,
  kTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPgUp,
  kPgDn,
  kHome,
  kEnd,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// A printable ASCII character as typed (shift already applied, so 'A' or
// '!'), with Ctrl or Alt held or not.
BiosKey CharacterKey(char c, KeyModifiers modifiers);

BiosKey NamedPcKey(PcKey key, KeyModifiers modifiers);

// The keypad's keys.  The page numbers its keypad events in this order
// (web/site/page.js), so it must not change.
enum class KeypadKey : uint8_t {
  k0,
  k1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  kPoint,
  kPlus,
  kMinus,
  kTimes,
  kDivide,
};

// A keypad key with Num Lock on or off: with it, the digits and the point
// type themselves (unless Ctrl or Alt is held), without it they are the
// cursor keys printed on them, and 5 gives nothing; the operators type
// themselves either way.
BiosKey KeypadPcKey(KeypadKey key, bool num_lock, KeyModifiers modifiers);

// The scan code of the key that types a printable ASCII character on a US
// keyboard, 0 for none.
uint8_t ScanOfCharacter(char c);
