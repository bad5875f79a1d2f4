// The palette fader: darkens all 256 colour registers to black and brings
// them back, whatever the video mode and whatever is on the screen.
#pragma once

#include <cstdint>

#include "pc_constants.h"

// The palette the latest FadeOut read from the adapter, and the values a
// fade last wrote: 256 entries of red, green and blue, 6 bits each.
// Program-wide, as the programs have them: they outlive a run, so a test
// sets or reads them here directly, and sets them before a run that needs
// them to hold something.
extern uint8_t SavedPalette[kPaletteBytes];
extern uint8_t WorkPalette[kPaletteBytes];

// Returns at the beginning of the next vertical retrace.
void WaitRetrace();

// Records the adapter's palette and fades it to black in 75 steps, each
// followed by a pause of `delay` milliseconds.
void FadeOut(uint16_t delay);

// Fades from the last written values back to the palette the latest
// FadeOut recorded, in 75 steps with the same pause per step.
void FadeIn(uint16_t delay);
