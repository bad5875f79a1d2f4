// The browser's keys as the BIOS gives them.  The page packs each key
// event into one number: what kind of key it is, the modifiers held and
// the key's value; this file turns it into the (ascii, scan) pair the
// window display gives for the same key, through the PC keyboard's tables.
#pragma once

#include <cstdint>

#include "pc_keys.h"

// The kinds of key event, in bits 24 to 27 of a packed event.
enum class PageKeyKind {
  kNone = 0,
  kCharacter = 1,  // value: the Unicode character the key types
  kNamed = 2,      // value: a PcKey
  kKeypad = 3,     // value: a KeypadKey (0-9, the point, + - * /)
  kCtrlBreak = 4,
  kClose = 5,  // the page leaves the program, as closing its window does
  kWheel = 6,  // value: notches of the mouse wheel away from the person, plus kPageWheelZero
};

// The value of a wheel event that moves nothing: notches away from the
// person are above it, towards the person below.
constexpr int kPageWheelZero = 1 << 19;

// Modifier bits of a packed event.
constexpr int kPageShift = 1 << 20;
constexpr int kPageCtrl = 1 << 21;
constexpr int kPageAlt = 1 << 22;
constexpr int kPageNumLock = 1 << 23;

struct PageKey {
  BiosKey bios;
  bool ctrl_break = false;
  bool close = false;
  // Notches of the mouse wheel, away from the person (back through the
  // kept rows) when positive.
  int wheel_notches = 0;
  // 1 for Shift+PgUp, -1 for Shift+PgDn (without Ctrl or Alt), which page
  // the scrolled-back view while it has somewhere to go; `bios` is the
  // PgUp or PgDn the program gets otherwise.
  int shift_page = 0;
};

PageKey DecodePageKey(int event);
