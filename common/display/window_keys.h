// The window's keys: an SDL key event (key, modifiers, Num Lock and Caps
// Lock) as the BIOS (ascii, scan) pair the PC keyboard gives for the same
// key, through the tables of pc_keys.h.
#pragma once

#include <SDL.h>

#include "pc_keys.h"

// The BIOS codes of an SDL key event, or an invalid key for keys the
// standard keyboard service gives nothing for.
BiosKey TranslateKey(const SDL_Keysym& keysym);
// True for the keys that only modify others (Shift, Ctrl, Alt, the logo
// keys and the locks): pressed alone they type nothing.
bool IsModifierKey(SDL_Keycode key);
