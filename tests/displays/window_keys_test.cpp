// The window's key translation: SDL key events into the BIOS codes the PC
// keyboard gives for the same keys.
#include <string>

#include <gtest/gtest.h>

#include "window_keys.h"

namespace {

// The key as "ascii/scan", "none" when the keyboard service gives nothing.
std::string Translate(SDL_Keycode sym, Uint16 mod) {
  SDL_Keysym keysym{};
  keysym.sym = sym;
  keysym.mod = mod;
  const BiosKey key = TranslateKey(keysym);
  return key.valid ? std::to_string(key.ascii) + "/" + std::to_string(key.scan) : "none";
}

TEST(WindowKeysTest, EventsGiveTheBiosCodes) {
  const struct {
    SDL_Keycode sym;
    Uint16 mod;
    const char* key;
  } cases[] = {
      {SDLK_a, KMOD_NONE, "97/30"},
      {SDLK_a, KMOD_LSHIFT, "65/30"},
      {SDLK_a, KMOD_CAPS, "65/30"},  // Caps Lock shifts letters
      {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, "97/30"},
      {SDLK_1, KMOD_LSHIFT, "33/2"},  // the US keyboard's shifted row
      {SDLK_1, KMOD_CAPS, "49/2"},    // but not the digits
      {SDLK_SLASH, KMOD_RSHIFT, "63/53"},
      {SDLK_c, KMOD_LCTRL, "3/46"},  // Ctrl-C is a key
      {SDLK_x, KMOD_LALT, "0/45"},
      {SDLK_RETURN, KMOD_NONE, "13/28"},
      {SDLK_KP_ENTER, KMOD_NONE, "13/28"},
      {SDLK_RETURN, KMOD_LCTRL, "10/28"},
      {SDLK_ESCAPE, KMOD_NONE, "27/1"},
      {SDLK_BACKSPACE, KMOD_NONE, "8/14"},
      {SDLK_TAB, KMOD_LSHIFT, "0/15"},
      {SDLK_UP, KMOD_NONE, "0/72"},
      {SDLK_LEFT, KMOD_LCTRL, "0/115"},
      {SDLK_UP, KMOD_LALT, "none"},
      {SDLK_PAGEDOWN, KMOD_NONE, "0/81"},
      {SDLK_F1, KMOD_NONE, "0/59"},
      {SDLK_F1, KMOD_LSHIFT, "0/84"},
      {SDLK_F10, KMOD_LALT, "0/113"},
      {SDLK_F12, KMOD_NONE, "0/134"},
      {SDLK_KP_8, KMOD_NUM, "56/72"},  // Num Lock: the digit
      {SDLK_KP_8, KMOD_NONE, "0/72"},  // else the key printed on it
      {SDLK_KP_PERIOD, KMOD_NONE, "0/83"},
      {SDLK_KP_5, KMOD_NUM, "53/76"},
      {SDLK_KP_5, KMOD_NONE, "none"},
      {SDLK_KP_PLUS, KMOD_NONE, "43/78"},
      {SDLK_KP_DIVIDE, KMOD_NUM, "47/53"},
      {0xE9, KMOD_NONE, "130/0"},   // é types its code page 437 code
      {0x20AC, KMOD_NONE, "none"},  // the euro sign has none
      {SDLK_LSHIFT, KMOD_LSHIFT, "none"},
      {SDLK_F13, KMOD_NONE, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(Translate(c.sym, c.mod), c.key) << c.sym << " " << c.mod;
}

}  // namespace
