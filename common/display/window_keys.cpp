// The window's key translation.
#include "window_keys.h"

#include <cstring>

#include "cp437.h"
#include "pc_constants.h"

BiosKey TranslateKey(const SDL_Keysym& keysym) {
  const Uint16 mod = keysym.mod;
  KeyModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  const SDL_Keycode sym = keysym.sym;

  static const struct {
    SDL_Keycode sym;
    PcKey key;
  } kNamed[] = {
      {SDLK_RETURN, PcKey::kEnter},  {SDLK_KP_ENTER, PcKey::kEnter},
      {SDLK_ESCAPE, PcKey::kEsc},    {SDLK_BACKSPACE, PcKey::kBackspace},
      {SDLK_TAB, PcKey::kTab},       {SDLK_UP, PcKey::kUp},
      {SDLK_DOWN, PcKey::kDown},     {SDLK_LEFT, PcKey::kLeft},
      {SDLK_RIGHT, PcKey::kRight},   {SDLK_PAGEUP, PcKey::kPgUp},
      {SDLK_PAGEDOWN, PcKey::kPgDn}, {SDLK_HOME, PcKey::kHome},
      {SDLK_END, PcKey::kEnd},       {SDLK_INSERT, PcKey::kIns},
      {SDLK_DELETE, PcKey::kDel},    {SDLK_F1, PcKey::kF1},
      {SDLK_F2, PcKey::kF2},         {SDLK_F3, PcKey::kF3},
      {SDLK_F4, PcKey::kF4},         {SDLK_F5, PcKey::kF5},
      {SDLK_F6, PcKey::kF6},         {SDLK_F7, PcKey::kF7},
      {SDLK_F8, PcKey::kF8},         {SDLK_F9, PcKey::kF9},
      {SDLK_F10, PcKey::kF10},       {SDLK_F11, PcKey::kF11},
      {SDLK_F12, PcKey::kF12},
  };
  for (const auto& k : kNamed) {
    if (k.sym == sym) return NamedPcKey(k.key, m);
  }

  // The keypad: with Num Lock its digits and point type themselves, without
  // it they are the cursor keys they are printed with.
  static const struct {
    SDL_Keycode sym;
    char digit;
    PcKey key;
    uint8_t scan;
  } kKeypad[] = {
      {SDLK_KP_7, '7', PcKey::kHome, kScanHome},   {SDLK_KP_8, '8', PcKey::kUp, kScanUp},
      {SDLK_KP_9, '9', PcKey::kPgUp, kScanPgUp},   {SDLK_KP_4, '4', PcKey::kLeft, kScanLeft},
      {SDLK_KP_6, '6', PcKey::kRight, kScanRight}, {SDLK_KP_1, '1', PcKey::kEnd, kScanEnd},
      {SDLK_KP_2, '2', PcKey::kDown, kScanDown},   {SDLK_KP_3, '3', PcKey::kPgDn, kScanPgDn},
      {SDLK_KP_0, '0', PcKey::kIns, kScanIns},     {SDLK_KP_PERIOD, '.', PcKey::kDel, kScanDel},
  };
  for (const auto& k : kKeypad) {
    if (k.sym != sym) continue;
    if ((mod & KMOD_NUM) && !m.ctrl && !m.alt) return BiosKey{static_cast<uint8_t>(k.digit), k.scan, true};
    return NamedPcKey(k.key, m);
  }
  if (sym == SDLK_KP_5) return (mod & KMOD_NUM) ? BiosKey{'5', 0x4C, true} : BiosKey{};
  if (sym == SDLK_KP_PLUS) return BiosKey{'+', 0x4E, true};
  if (sym == SDLK_KP_MINUS) return BiosKey{'-', 0x4A, true};
  if (sym == SDLK_KP_MULTIPLY) return BiosKey{'*', 0x37, true};
  if (sym == SDLK_KP_DIVIDE) return BiosKey{'/', 0x35, true};

  // A key that types a letter beyond ASCII (on keyboards other than the
  // US one) gives its code page 437 code, with scan code 0 as the PC gives
  // for characters typed by their code.
  if (sym >= 0xA0 && sym < 0x10000) {
    const int code = UnicodeToCp437(static_cast<char32_t>(sym));
    return code >= 0x80 ? BiosKey{static_cast<uint8_t>(code), 0, true} : BiosKey{};
  }
  if (sym < 32 || sym > 126) return BiosKey{};
  // Printable keys: the character the key types on a US keyboard with the
  // shift state held; Caps Lock shifts letters only.
  char c = static_cast<char>(sym);
  if (c >= 'a' && c <= 'z') {
    if (m.shift != ((mod & KMOD_CAPS) != 0)) c = static_cast<char>(c - 'a' + 'A');
  } else if (m.shift) {
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    if (const char* p = std::strchr(kPlain, c)) c = kShifted[p - kPlain];
  }
  return CharacterKey(c, m);
}
