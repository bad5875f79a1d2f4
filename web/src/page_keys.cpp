#include "page_keys.h"

#include "cp437.h"

PageKey DecodePageKey(int event) {
  PageKey key;
  const auto kind = static_cast<PageKeyKind>((event >> 24) & 0xF);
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
    case PageKeyKind::kWheel:
      key.wheel_notches = value - kPageWheelZero;
      break;
    case PageKeyKind::kNamed:
      if (value <= static_cast<int>(PcKey::kF12)) key.bios = NamedPcKey(static_cast<PcKey>(value), m);
      if (m.shift && !m.ctrl && !m.alt && value == static_cast<int>(PcKey::kPgUp)) key.shift_page = 1;
      if (m.shift && !m.ctrl && !m.alt && value == static_cast<int>(PcKey::kPgDn)) key.shift_page = -1;
      break;
    case PageKeyKind::kKeypad:
      // The value is the keypad key's place in the PC keyboard's table.
      if (value <= static_cast<int>(KeypadKey::kDivide)) {
        key.bios = KeypadPcKey(static_cast<KeypadKey>(value), num_lock, m);
      }
      break;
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
