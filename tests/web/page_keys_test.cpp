// The page's keys give the BIOS codes the window gives for the same key:
// each case is a browser key event as the page packs it and the SDL event
// of the same key, modifiers and locks.
#include <gtest/gtest.h>

#include "page_keys.h"
#include "window_keys.h"

namespace {

// An event is one int: the kind from bit 24 up, the character, key number or keypad number in the
// low bits, and the modifiers between. The kPage constants are merged without a shift, so they
// must already stand in bits that neither the kind nor the value uses.
int Packed(PageKeyKind kind, int value, int modifiers = 0) {
  return static_cast<int>(kind) << 24 | modifiers | value;
}

// The value-initialised keysym leaves the scancode zero, so the window's side of a comparison
// rests on the key symbol and modifiers alone.
SDL_Keysym Sdl(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym keysym{};
  keysym.sym = sym;
  keysym.mod = mod;
  return keysym;
}

// One key seen from both sides; `what` labels it in a failure message.
struct Case {
  const char* what;
  int page;
  SDL_Keysym window;
};

// A named key travels as its PcKey number in the event's value field.
constexpr int kNamedEnter = static_cast<int>(PcKey::kEnter);

TEST(PageKeys, GiveTheWindowsCodes) {
  using K = PageKeyKind;
  // A page event carries the character after Shift and Caps Lock have acted, while SDL gives the
  // unshifted key and its modifiers. Shift+1 is therefore '!' on the left but SDLK_1 with
  // KMOD_LSHIFT on the right. On the keypad, 10 is the point, 11 plus and 14 divide.
  const Case cases[] = {
      {"a", Packed(K::kCharacter, 'a'), Sdl(SDLK_a)},
      {"Shift+a", Packed(K::kCharacter, 'A', kPageShift), Sdl(SDLK_a, KMOD_LSHIFT)},
      {"Caps Lock a", Packed(K::kCharacter, 'A'), Sdl(SDLK_a, KMOD_CAPS)},
      {"Shift+1", Packed(K::kCharacter, '!', kPageShift), Sdl(SDLK_1, KMOD_LSHIFT)},
      {"Shift+/", Packed(K::kCharacter, '?', kPageShift), Sdl(SDLK_SLASH, KMOD_LSHIFT)},
      {"space", Packed(K::kCharacter, ' '), Sdl(SDLK_SPACE)},
      {"Ctrl+W", Packed(K::kCharacter, 'w', kPageCtrl), Sdl(SDLK_w, KMOD_LCTRL)},
      {"Ctrl+[", Packed(K::kCharacter, '[', kPageCtrl), Sdl(SDLK_LEFTBRACKET, KMOD_LCTRL)},
      {"Alt+X", Packed(K::kCharacter, 'x', kPageAlt), Sdl(SDLK_x, KMOD_LALT)},
      {"Alt+3", Packed(K::kCharacter, '3', kPageAlt), Sdl(SDLK_3, KMOD_LALT)},
      {"e acute", Packed(K::kCharacter, 0xE9), Sdl(0xE9)},
      {"a letter beyond code page 437", Packed(K::kCharacter, 0x0153), Sdl(0x0153)},
      {"Enter", Packed(K::kNamed, kNamedEnter), Sdl(SDLK_RETURN)},
      {"Ctrl+Enter", Packed(K::kNamed, kNamedEnter, kPageCtrl), Sdl(SDLK_RETURN, KMOD_LCTRL)},
      {"Esc", Packed(K::kNamed, static_cast<int>(PcKey::kEsc)), Sdl(SDLK_ESCAPE)},
      {"Backspace", Packed(K::kNamed, static_cast<int>(PcKey::kBackspace)), Sdl(SDLK_BACKSPACE)},
      {"Shift+Tab", Packed(K::kNamed, static_cast<int>(PcKey::kTab), kPageShift), Sdl(SDLK_TAB, KMOD_LSHIFT)},
      {"Up", Packed(K::kNamed, static_cast<int>(PcKey::kUp)), Sdl(SDLK_UP)},
      {"Ctrl+Left", Packed(K::kNamed, static_cast<int>(PcKey::kLeft), kPageCtrl), Sdl(SDLK_LEFT, KMOD_LCTRL)},
      {"Alt+Down", Packed(K::kNamed, static_cast<int>(PcKey::kDown), kPageAlt), Sdl(SDLK_DOWN, KMOD_LALT)},
      {"PgDn", Packed(K::kNamed, static_cast<int>(PcKey::kPgDn)), Sdl(SDLK_PAGEDOWN)},
      {"Del", Packed(K::kNamed, static_cast<int>(PcKey::kDel)), Sdl(SDLK_DELETE)},
      {"F1", Packed(K::kNamed, static_cast<int>(PcKey::kF1)), Sdl(SDLK_F1)},
      {"Shift+F3", Packed(K::kNamed, static_cast<int>(PcKey::kF3), kPageShift), Sdl(SDLK_F3, KMOD_LSHIFT)},
      {"Alt+F10", Packed(K::kNamed, static_cast<int>(PcKey::kF10), kPageAlt), Sdl(SDLK_F10, KMOD_LALT)},
      {"Ctrl+F12", Packed(K::kNamed, static_cast<int>(PcKey::kF12), kPageCtrl), Sdl(SDLK_F12, KMOD_LCTRL)},
      {"keypad 8, Num Lock", Packed(K::kKeypad, 8, kPageNumLock), Sdl(SDLK_KP_8, KMOD_NUM)},
      {"keypad 8", Packed(K::kKeypad, 8), Sdl(SDLK_KP_8)},
      {"keypad point", Packed(K::kKeypad, 10), Sdl(SDLK_KP_PERIOD)},
      {"keypad 5, Num Lock", Packed(K::kKeypad, 5, kPageNumLock), Sdl(SDLK_KP_5, KMOD_NUM)},
      {"keypad 5", Packed(K::kKeypad, 5), Sdl(SDLK_KP_5)},
      {"Ctrl+keypad 7, Num Lock", Packed(K::kKeypad, 7, kPageNumLock | kPageCtrl),
       Sdl(SDLK_KP_7, KMOD_NUM | KMOD_LCTRL)},
      {"keypad +", Packed(K::kKeypad, 11), Sdl(SDLK_KP_PLUS)},
      {"keypad /", Packed(K::kKeypad, 14), Sdl(SDLK_KP_DIVIDE)},
  };
  for (const Case& c : cases) {
    // The checks below are EXPECTs, so one wrong key does not hide those after it; the trace tells
    // which key failed.
    SCOPED_TRACE(c.what);
    const BiosKey window = TranslateKey(c.window);
    const PageKey page = DecodePageKey(c.page);
    // No key in the table is Ctrl+Break, so the flag must stay clear even where kPageCtrl is set.
    EXPECT_FALSE(page.ctrl_break);
    EXPECT_EQ(page.bios.valid, window.valid);
    // When neither side has a code for the key, agreeing on that is enough, and the remaining
    // fields are not compared.
    if (window.valid) {
      EXPECT_EQ(page.bios.ascii, window.ascii);
      EXPECT_EQ(page.bios.scan, window.scan);
    }
  }
}

// Break and close are reported through flags of their own, beside the BIOS code.
TEST(PageKeys, CtrlBreakCloseAndEventsOfNoKey) {
  EXPECT_TRUE(DecodePageKey(Packed(PageKeyKind::kCtrlBreak, 0)).ctrl_break);
  EXPECT_TRUE(DecodePageKey(Packed(PageKeyKind::kClose, 0)).close);
  // Values outside their kind's range, control characters and unknown
  // kinds give no key.
  for (int event : {Packed(PageKeyKind::kNamed, 99), Packed(PageKeyKind::kKeypad, 15),
                    Packed(PageKeyKind::kCharacter, 7), Packed(PageKeyKind::kCharacter, 0x7F), 9 << 24, 0}) {
    // The trace shows the packed number in decimal: 9 << 24 appears as 150994944.
    SCOPED_TRACE(event);
    const PageKey key = DecodePageKey(event);
    // All three results are checked, because a rejected event must not type, break or close.
    EXPECT_FALSE(key.bios.valid);
    EXPECT_FALSE(key.ctrl_break);
    EXPECT_FALSE(key.close);
  }
}

}  // namespace
