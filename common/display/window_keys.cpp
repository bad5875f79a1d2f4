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

  // The keypad, through the PC keyboard's keypad table.
  static const struct {
    SDL_Keycode sym;
    KeypadKey key;
  } kKeypad[] = {
      {SDLK_KP_0, KeypadKey::k0},           {SDLK_KP_1, KeypadKey::k1},
      {SDLK_KP_2, KeypadKey::k2},           {SDLK_KP_3, KeypadKey::k3},
      {SDLK_KP_4, KeypadKey::k4},           {SDLK_KP_5, KeypadKey::k5},
      {SDLK_KP_6, KeypadKey::k6},           {SDLK_KP_7, KeypadKey::k7},
      {SDLK_KP_8, KeypadKey::k8},           {SDLK_KP_9, KeypadKey::k9},
      {SDLK_KP_PERIOD, KeypadKey::kPoint},  {SDLK_KP_PLUS, KeypadKey::kPlus},
      {SDLK_KP_MINUS, KeypadKey::kMinus},   {SDLK_KP_MULTIPLY, KeypadKey::kTimes},
      {SDLK_KP_DIVIDE, KeypadKey::kDivide},
  };
  for (const auto& k : kKeypad) {
    if (k.sym == sym) return KeypadPcKey(k.key, (mod & KMOD_NUM) != 0, m);
  }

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

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}
