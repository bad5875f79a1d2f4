// The BIOS key codes of the PC keyboard, with Shift, Ctrl and Alt.
#include "pc_keys.h"

#include <cstddef>

#include "pc_constants.h"

namespace {

// Turns a character, a keypad key or a named key, with its modifiers, into the ASCII and scan code
// pair of the BIOS. CharacterKey sends Alt and Ctrl combinations to their own helpers and finds
// the scan code of plain characters through ScanOfCharacter. KeypadPcKey gives either the key's
// character or, as a cursor key, hands over to NamedPcKey, so both share one set of modifier
// rules. Nothing here keeps state, and a combination without a code comes back as an empty
// BiosKey.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

BiosKey Key(uint8_t ascii, uint8_t scan) { return BiosKey{ascii, scan, true}; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The control codes Ctrl gives with the keys that have one.
BiosKey ControlKey(char c) {
  // The low five bits drop the letter's case: 'c' (0x63) and 'C' (0x43) both give 3.
  if (IsLetter(c)) return Key(static_cast<uint8_t>(c & 0x1F), ScanOfCharacter(c));
  switch (c) {
    case '[':
    case '{':
      return Key(0x1B, 0x1A);
    case ']':
    case '}':
      return Key(0x1D, 0x1B);
    case '\\':
    case '|':
      return Key(0x1C, 0x2B);
    case '-':
    case '_':
      return Key(0x1F, 0x0C);
    case '6':
    case '^':
      return Key(0x1E, 0x07);
    case '2':
    case '@':
      // Code 0 is a real key here, so a zero ASCII code alone does not mean that no key came out.
      return Key(0x00, 0x03);
    default:
      return BiosKey{};
  }
}

// Alt gives code 0 with a scan code: the letter's own, or for the top row
// of digits and - = the codes 0x78 to 0x83.
BiosKey AltKey(char c) {
  if (IsLetter(c)) return Key(0, ScanOfCharacter(c));
  // '9' adds 8 to the base and gives 0x80; '0' follows '9' on the keyboard, so it is handled below
  // with 9.
  if (c >= '1' && c <= '9') return Key(0, static_cast<uint8_t>(kScanAlt1 + (c - '1')));
  switch (c) {
    case '0':
      return Key(0, kScanAlt1 + 9);
    case '-':
      return Key(0, kScanAlt1 + 10);
    case '=':
      return Key(0, kScanAlt1 + 11);
    default:
      return BiosKey{};
  }
}

}  // namespace

// Shifted and plain characters of one key give the same scan code; 0 means that no key here types
// the character.
uint8_t ScanOfCharacter(char c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  static const char kTopRow[] = "1234567890-=";
  static const char kTopRowShifted[] = "!@#$%^&*()_+";
  // The bound of 12 leaves out the strings' closing zero, so a zero character matches nothing. '='
  // and '+' at index 11 give 0x0D.
  for (int i = 0; i < 12; ++i) {
    if (c == kTopRow[i] || c == kTopRowShifted[i]) return static_cast<uint8_t>(0x02 + i);
  }
  static const struct {
    char plain, shifted;
    uint8_t scan;
  } kOthers[] = {{'[', '{', 0x1A},  {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
                 {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39}};
  for (const auto& k : kOthers) {
    if (c == k.plain || c == k.shifted) return k.scan;
  }
  return 0;
}

BiosKey CharacterKey(char c, KeyModifiers modifiers) {
  // Alt is tested first, so it wins when Ctrl is held too. Shift is not consulted: the character
  // already shows it.
  if (modifiers.alt) return AltKey(c);
  if (modifiers.ctrl) return ControlKey(c);
  if (c < 32 || c > 126) return BiosKey{};
  return Key(static_cast<uint8_t>(c), ScanOfCharacter(c));
}

BiosKey KeypadPcKey(KeypadKey key, bool num_lock, KeyModifiers m) {
  // Indexed by the KeypadKey value, so the rows must keep the order of that enumeration. Where
  // cursor is false, cursor_key only fills the column and is not read.
  static const struct {
    char c;
    uint8_t scan;
    bool cursor;  // the key is a cursor key without Num Lock
    PcKey cursor_key;
  } kKeypad[] = {
      {'0', kScanIns, true, PcKey::kIns},     {'1', kScanEnd, true, PcKey::kEnd},
      {'2', kScanDown, true, PcKey::kDown},   {'3', kScanPgDn, true, PcKey::kPgDn},
      {'4', kScanLeft, true, PcKey::kLeft},   {'5', 0x4C, false, PcKey::kEnter},
      {'6', kScanRight, true, PcKey::kRight}, {'7', kScanHome, true, PcKey::kHome},
      {'8', kScanUp, true, PcKey::kUp},       {'9', kScanPgUp, true, PcKey::kPgUp},
      {'.', kScanDel, true, PcKey::kDel},     {'+', 0x4E, false, PcKey::kEnter},
      {'-', 0x4A, false, PcKey::kEnter},      {'*', 0x37, false, PcKey::kEnter},
      {'/', 0x35, false, PcKey::kEnter},
  };
  const auto index = static_cast<size_t>(key);
  if (index >= sizeof kKeypad / sizeof kKeypad[0]) return BiosKey{};
  const auto& k = kKeypad[index];
  // Keys from kPlus on type their character whatever Num Lock and the modifiers say.
  if (key >= KeypadKey::kPlus) return Key(static_cast<uint8_t>(k.c), k.scan);
  // Ctrl or Alt overrides Num Lock: Ctrl with 7 goes on as Ctrl-Home. Without Num Lock, 5 gives no
  // key.
  if (num_lock && !m.ctrl && !m.alt) return Key(static_cast<uint8_t>(k.c), k.scan);
  return k.cursor ? NamedPcKey(k.cursor_key, m) : BiosKey{};
}

BiosKey NamedPcKey(PcKey key, KeyModifiers m) {
  if (key >= PcKey::kF1 && key <= PcKey::kF10) {
    // The offset relies on kF1 to kF10 being consecutive: F3 gives 2, added to the base that the
    // modifiers choose, Alt before Ctrl before Shift.
    const int n = static_cast<int>(key) - static_cast<int>(PcKey::kF1);
    const int base = m.alt ? kScanAltF1 : m.ctrl ? kScanCtrlF1 : m.shift ? kScanShiftF1 : kScanF1;
    return Key(0, static_cast<uint8_t>(base + n));
  }
  if (key == PcKey::kF11 || key == PcKey::kF12) {
    const int n = key == PcKey::kF12 ? 1 : 0;
    const int base = m.alt ? kScanAltF11 : m.ctrl ? kScanCtrlF11 : m.shift ? kScanShiftF11 : kScanF11;
    return Key(0, static_cast<uint8_t>(base + n));
  }
  // The cursor keys: Ctrl gives codes of its own for some of them; with Alt,
  // or Ctrl on the others, the standard service gives nothing.
  static const struct {
    PcKey key;
    uint8_t scan, ctrl_scan;
  } kCursorKeys[] = {{PcKey::kUp, kScanUp, 0},
                     {PcKey::kDown, kScanDown, 0},
                     {PcKey::kLeft, kScanLeft, kScanCtrlLeft},
                     {PcKey::kRight, kScanRight, kScanCtrlRight},
                     {PcKey::kPgUp, kScanPgUp, kScanCtrlPgUp},
                     {PcKey::kPgDn, kScanPgDn, kScanCtrlPgDn},
                     {PcKey::kHome, kScanHome, kScanCtrlHome},
                     {PcKey::kEnd, kScanEnd, kScanCtrlEnd},
                     {PcKey::kIns, kScanIns, 0},
                     {PcKey::kDel, kScanDel, 0}};
  for (const auto& k : kCursorKeys) {
    if (k.key != key) continue;
    if (m.alt) return BiosKey{};
    // A ctrl_scan of 0 marks a key without a Ctrl code. Shift changes nothing for the cursor keys.
    if (m.ctrl) return k.ctrl_scan ? Key(0, k.ctrl_scan) : BiosKey{};
    return Key(0, k.scan);
  }
  switch (key) {
    case PcKey::kEnter:
      return m.ctrl ? Key(10, kScanEnter) : Key(kKeyEnter, kScanEnter);
    case PcKey::kEsc:
      return Key(kKeyEsc, kScanEsc);
    case PcKey::kBackspace:
      return m.ctrl ? Key(0x7F, kScanBackspace) : Key(kKeyBackspace, kScanBackspace);
    case PcKey::kTab:
      // Shift-Tab keeps Tab's scan code and differs only in its ASCII code of 0.
      return m.shift ? Key(0, kScanTab) : Key(kKeyTab, kScanTab);
    default:
      return BiosKey{};
  }
}
