// The page's keys give the BIOS codes the window gives for the same key:
// each case is a browser key event as the page packs it and the SDL event
// of the same key, modifiers and locks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "page_keys.h"
#include "window_keys.h"

namespace {

// The kind goes into the bits from 24 up and the value into the low bits. Modifiers are or-ed in
// unshifted, so the kPage flags must already sit in their final bits, and a value must be
// non-negative and stay below them.
int Packed(PageKeyKind kind, int value, int modifiers = 0) {
  return static_cast<int>(kind) << 24 | modifiers | value;
}

// Only the key code and the modifier state are filled in. The braces zero the rest, so the
// scancode stays 0 and the window's translation has nothing but sym and mod to go by.
SDL_Keysym Sdl(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym keysym{};
  keysym.sym = sym;
  keysym.mod = mod;
  return keysym;
}

// One key press described twice, as the page packs it and as SDL reports it. No BIOS code is
// stored, because the window's translation of the second form serves as the expected result.
struct Case {
  const char* what;
  int page;
  SDL_Keysym window;
};

// Packed takes the value as an int, hence the cast.
constexpr int kNamedEnter = static_cast<int>(PcKey::kEnter);

TEST(PageKeys, GiveTheWindowsCodes) {
  using K = PageKeyKind;
  // The two sides carry a character differently. The page sends the one already produced, while
  // SDL names the base key and its state: Caps Lock with a is a plain 'A' on the page but SDLK_a
  // with KMOD_CAPS in the window, and Shift+1 is '!' against SDLK_1. Keypad keys are sent as key
  // numbers instead, so Num Lock has to travel with them to tell a digit from a cursor key.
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
      {"Ctrl+keypad 5, Num Lock", Packed(K::kKeypad, 5, kPageNumLock | kPageCtrl),
       Sdl(SDLK_KP_5, KMOD_NUM | KMOD_LCTRL)},
      {"Alt+keypad 3, Num Lock", Packed(K::kKeypad, 3, kPageNumLock | kPageAlt),
       Sdl(SDLK_KP_3, KMOD_NUM | KMOD_LALT)},
      {"Shift+keypad *", Packed(K::kKeypad, 13, kPageShift), Sdl(SDLK_KP_MULTIPLY, KMOD_LSHIFT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BiosKey window = TranslateKey(c.window);
    const PageKey page = DecodePageKey(c.page);
    // Several cases hold Ctrl, and none of them may be taken for Ctrl+Break.
    EXPECT_FALSE(page.ctrl_break);
    // Validity is compared for every case, so a key that gives nothing in the window must give
    // nothing on the page either.
    EXPECT_EQ(page.bios.valid, window.valid);
    // The codes are compared only when there is a key; for a key without one, agreeing on that is
    // enough.
    if (window.valid) {
      EXPECT_EQ(page.bios.ascii, window.ascii);
      EXPECT_EQ(page.bios.scan, window.scan);
    }
  }
}

TEST(PageKeys, CtrlBreakCloseAndEventsOfNoKey) {
  // For these two kinds the kind alone decides, so the value is left at 0.
  EXPECT_TRUE(DecodePageKey(Packed(PageKeyKind::kCtrlBreak, 0)).ctrl_break);
  EXPECT_TRUE(DecodePageKey(Packed(PageKeyKind::kClose, 0)).close);
  // Values outside their kind's range, control characters and unknown
  // kinds give no key.
  for (int event : {Packed(PageKeyKind::kNamed, 99), Packed(PageKeyKind::kKeypad, 15),
                    Packed(PageKeyKind::kCharacter, 7), Packed(PageKeyKind::kCharacter, 0x7F), 9 << 24, 0}) {
    // The trace shows the packed number in decimal; dividing by 16777216 gives the kind back, so
    // 150994944 is the event of kind 9.
    SCOPED_TRACE(event);
    const PageKey key = DecodePageKey(event);
    // All three results are checked, so that a rejected event can't turn up as a break or a close
    // instead of a key.
    EXPECT_FALSE(key.bios.valid);
    EXPECT_FALSE(key.ctrl_break);
    EXPECT_FALSE(key.close);
  }
}

// The wheel and the shift-paging keys are told apart for the scrolled-back
// view; the paging keys still carry the PgUp and PgDn the program gets when
// the view does not take them.
TEST(PageKeys, WheelAndShiftPagingForTheScrolledBackView) {
  using K = PageKeyKind;
  const int pg_up = static_cast<int>(PcKey::kPgUp), pg_dn = static_cast<int>(PcKey::kPgDn);
  const struct {
    const char* what;
    int page;
    // Expected results, 0 when the event is not of that sort. Wheel notches are sent as an offset
    // from kPageWheelZero, since a bare -1 has all its bits set and would overwrite the kind: zero
    // + 2 comes back as 2 and zero - 1 as -1. shift_page is 1 for PgUp and -1 for PgDn, and only
    // with Shift alone; adding Ctrl or Alt makes it 0.
    int wheel, shift_page;
    SDL_Keysym window;
  } cases[] = {
      {"wheel away", Packed(K::kWheel, kPageWheelZero + 2), 2, 0, Sdl(SDLK_UNKNOWN)},
      {"wheel towards", Packed(K::kWheel, kPageWheelZero - 1), -1, 0, Sdl(SDLK_UNKNOWN)},
      {"Shift+PgUp", Packed(K::kNamed, pg_up, kPageShift), 0, 1, Sdl(SDLK_PAGEUP, KMOD_LSHIFT)},
      {"Shift+PgDn", Packed(K::kNamed, pg_dn, kPageShift), 0, -1, Sdl(SDLK_PAGEDOWN, KMOD_LSHIFT)},
      {"PgUp", Packed(K::kNamed, pg_up), 0, 0, Sdl(SDLK_PAGEUP)},
      {"Ctrl+Shift+PgUp", Packed(K::kNamed, pg_up, kPageShift | kPageCtrl), 0, 0,
       Sdl(SDLK_PAGEUP, KMOD_LSHIFT | KMOD_LCTRL)},
      {"Alt+Shift+PgDn", Packed(K::kNamed, pg_dn, kPageShift | kPageAlt), 0, 0,
       Sdl(SDLK_PAGEDOWN, KMOD_LSHIFT | KMOD_LALT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PageKey key = DecodePageKey(c.page);
    EXPECT_EQ(key.wheel_notches, c.wheel);
    EXPECT_EQ(key.shift_page, c.shift_page);
    // The wheel has no key in the window, so its rows use SDLK_UNKNOWN and expect whatever the
    // translation makes of that.
    const BiosKey window = TranslateKey(c.window);
    EXPECT_EQ(key.bios.valid, window.valid);
    // Unlike in the first test, the scan code is compared even when there is no valid key, so
    // wheel events must match in it too.
    EXPECT_EQ(key.bios.scan, window.scan);
  }
}

// The page's script numbers its named and keypad keys by hand: each name's
// number must be the place of the key it names in the PC key tables.
std::map<std::string, int> ScriptTable(const std::string& name) {
  std::ifstream in(ZOVAR_PAGE_SCRIPT);
  // If the file can't be opened this is an empty string, and the search below reports the failure.
  // The string must outlive the match, which points into it.
  const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::smatch table;
  // The table's text runs to the first closing brace, over line ends if need be, so the script
  // must keep it flat, without nested braces. A failed search doesn't stop here: the capture is
  // then empty and so is the map returned, which fails the caller's comparison as well.
  EXPECT_TRUE(std::regex_search(script, table, std::regex("const " + name + " = \\{([^}]*)\\}")))
      << name << " not found in " << ZOVAR_PAGE_SCRIPT;
  std::map<std::string, int> numbers;
  // A named copy, because the regex iterators keep pointing into the text they walk.
  const std::string body = table[1];
  // An entry is an unquoted name, a colon, exactly one space and a decimal number. One written
  // otherwise, such as with a quoted name, is passed over and shows up as missing from the map.
  const std::regex entry("(\\w+): (\\d+)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), entry); it != std::sregex_iterator(); ++it) {
    // If a name is listed twice, the later number wins.
    numbers[(*it)[1]] = std::stoi((*it)[2]);
  }
  return numbers;
}

TEST(PageKeys, ThePageScriptNumbersKeysAsTheKeyTablesDo) {
  // The names are those browsers give in a key event's key property. The numbers come from the
  // enum itself, so reordering PcKey fails this test until the script follows.
  const std::map<std::string, int> named = {
      {"Enter", static_cast<int>(PcKey::kEnter)},
      {"Escape", static_cast<int>(PcKey::kEsc)},
      {"Backspace", static_cast<int>(PcKey::kBackspace)},
      {"Tab", static_cast<int>(PcKey::kTab)},
      {"ArrowUp", static_cast<int>(PcKey::kUp)},
      {"ArrowDown", static_cast<int>(PcKey::kDown)},
      {"ArrowLeft", static_cast<int>(PcKey::kLeft)},
      {"ArrowRight", static_cast<int>(PcKey::kRight)},
      {"PageUp", static_cast<int>(PcKey::kPgUp)},
      {"PageDown", static_cast<int>(PcKey::kPgDn)},
      {"Home", static_cast<int>(PcKey::kHome)},
      {"End", static_cast<int>(PcKey::kEnd)},
      {"Insert", static_cast<int>(PcKey::kIns)},
      {"Delete", static_cast<int>(PcKey::kDel)},
      {"F1", static_cast<int>(PcKey::kF1)},
      {"F2", static_cast<int>(PcKey::kF2)},
      {"F3", static_cast<int>(PcKey::kF3)},
      {"F4", static_cast<int>(PcKey::kF4)},
      {"F5", static_cast<int>(PcKey::kF5)},
      {"F6", static_cast<int>(PcKey::kF6)},
      {"F7", static_cast<int>(PcKey::kF7)},
      {"F8", static_cast<int>(PcKey::kF8)},
      {"F9", static_cast<int>(PcKey::kF9)},
      {"F10", static_cast<int>(PcKey::kF10)},
      {"F11", static_cast<int>(PcKey::kF11)},
      {"F12", static_cast<int>(PcKey::kF12)},
  };
  // Whole maps are compared, so a name the script has in excess fails just as a missing one or a
  // wrong number does.
  EXPECT_EQ(ScriptTable("NAMED"), named);
  // These names are values of the event's code property, which tells the keypad's 8 from the one
  // in the digit row, where the key property may read the same for both.
  const std::map<std::string, int> keypad = {
      {"Numpad0", static_cast<int>(KeypadKey::k0)},
      {"Numpad1", static_cast<int>(KeypadKey::k1)},
      {"Numpad2", static_cast<int>(KeypadKey::k2)},
      {"Numpad3", static_cast<int>(KeypadKey::k3)},
      {"Numpad4", static_cast<int>(KeypadKey::k4)},
      {"Numpad5", static_cast<int>(KeypadKey::k5)},
      {"Numpad6", static_cast<int>(KeypadKey::k6)},
      {"Numpad7", static_cast<int>(KeypadKey::k7)},
      {"Numpad8", static_cast<int>(KeypadKey::k8)},
      {"Numpad9", static_cast<int>(KeypadKey::k9)},
      {"NumpadDecimal", static_cast<int>(KeypadKey::kPoint)},
      {"NumpadAdd", static_cast<int>(KeypadKey::kPlus)},
      {"NumpadSubtract", static_cast<int>(KeypadKey::kMinus)},
      {"NumpadMultiply", static_cast<int>(KeypadKey::kTimes)},
      {"NumpadDivide", static_cast<int>(KeypadKey::kDivide)},
  };
  EXPECT_EQ(ScriptTable("KEYPAD"), keypad);
}

}  // namespace
