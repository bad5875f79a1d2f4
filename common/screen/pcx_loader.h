// The PCX picture loader: shows a 256-colour PCX picture held in memory on
// the 320x200 graphics screen and loads its palette into the adapter.
#pragma once

#include <cstdint>

// Set by the caller before each ShowPcx: where the picture's bytes are and
// how many there are.  Program-wide, as the programs have them; a test or
// fuzz target sets them here in the same way, inside its run.
extern const uint8_t* PcxData;
extern uint16_t PcxSize;

// Decodes the picture onto the screen at segment A000h (the adapter must
// already be in mode 13h) and sets the palette from it.  A bad picture ends
// the program with the loader's message.
void ShowPcx();

// Copies count bytes, two at a time, the last one alone when count is odd.
void CopyBytes(const void* source, void* destination, uint16_t count);
