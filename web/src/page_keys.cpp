/*
 * Splits a packed key event into kind, modifiers and value, then picks the BIOS pair by kind: from
 * the tables here for the keypad, through the PC keyboard and code page 437 helpers for the rest.
 * An event that matches nothing leaves the result as it was built, and the display then skips it.
 * No state is kept between calls.
 */
#include "page_keys.h"

#include "cp437.h"

PageKey DecodePageKey(int event) {
  PageKey key;
  const auto kind = static_cast<PageKeyKind>((event >> 24) & 0xF);
  // The low 20 bits, just under the modifier bits. 0x03800007 is kind 3 with Num Lock and value 7,
  // so it types '7' with scan 0x47; without Num Lock, 0x03000007 is Home.
  const int value = event & 0xFFFFF;
  KeyModifiers m;
  m.shift = (event & kPageShift) != 0;
  m.ctrl = (event & kPageCtrl) != 0;
  m.alt = (event & kPageAlt) != 0;
  const bool num_lock = (event & kPageNumLock) != 0;
  switch (kind) {
    case PageKeyKind::kCtrlBreak:
      key.ctrl_break = true;
      break;
    case PageKeyKind::kClose:
      key.close = true;
      break;
    case PageKeyKind::kNamed:
      if (value <= static_cast<int>(PcKey::kF12)) key.bios = NamedPcKey(static_cast<PcKey>(value), m);
      break;
    case PageKeyKind::kKeypad: {
      // With Num Lock its digits and point type themselves, without it they
      // are the cursor keys they are printed with.
      static const struct {
        char digit;
        PcKey key;
        uint8_t scan;
      } kKeypad[] = {{'0', PcKey::kIns, 0x52},   {'1', PcKey::kEnd, 0x4F},  {'2', PcKey::kDown, 0x50},
                     {'3', PcKey::kPgDn, 0x51},  {'4', PcKey::kLeft, 0x4B}, {'5', PcKey::kEnter, 0x4C},
                     {'6', PcKey::kRight, 0x4D}, {'7', PcKey::kHome, 0x47}, {'8', PcKey::kUp, 0x48},
                     {'9', PcKey::kPgUp, 0x49},  {'.', PcKey::kDel, 0x53}};
      static const struct {
        char c;
        uint8_t scan;
      } kOperators[] = {{'+', 0x4E}, {'-', 0x4A}, {'*', 0x37}, {'/', 0x35}};
      // The operators come out the same whatever Num Lock and the modifiers are.
      if (value >= 11 && value <= 14) {
        key.bios = BiosKey{static_cast<uint8_t>(kOperators[value - 11].c), kOperators[value - 11].scan, true};
        break;
      }
      if (value < 0 || value > 10) break;
      const auto& k = kKeypad[value];
      // Ctrl or Alt overrides Num Lock and selects the cursor key.
      if (num_lock && !m.ctrl && !m.alt) {
        key.bios = BiosKey{static_cast<uint8_t>(k.digit), k.scan, true};
      } else if (value != 5) {
        // The 5 has no cursor key: the kEnter in its row only fills the field and must not get
        // here.
        key.bios = NamedPcKey(k.key, m);
      }
      break;
    }
    case PageKeyKind::kCharacter:
      if (value >= 32 && value <= 126) {
        key.bios = CharacterKey(static_cast<char>(value), m);
      } else if (value >= 0xA0) {
        // A letter beyond ASCII gives its code page 437 code, with scan
        // code 0 as the PC gives for characters typed by their code.
        const int code = UnicodeToCp437(static_cast<char32_t>(value));
        if (code >= 0x80) key.bios = BiosKey{static_cast<uint8_t>(code), 0, true};
      }
      break;
    case PageKeyKind::kNone:
      break;
  }
  return key;
}
