// What tarquell shows, all of it stored in the program: the nine text
// screens, the two text fonts and the title picture.  The screens are 4000
// bytes of character and attribute pairs, the fonts 256 glyphs of 16 bytes.
#pragma once

#include <cstdint>

#include "AnsiFormScreen.h"
#include "ClosingScreen.h"
#include "CoderFormScreen.h"
#include "DisplayFont.h"
#include "InfoPage1.h"
#include "InfoPage2.h"
#include "MenuScreen.h"
#include "ModFormScreen.h"
#include "SiteFormScreen.h"
#include "TitlePicture.h"
#include "VgaFormScreen.h"

// The adapter's own 8x16 font, loaded back before the closing screen.
extern const uint8_t* const StandardFont;

// Copies one of the stored screens to the text screen.
void ShowScreen(const unsigned char* screen);

// SetForeground(7), then DisplayFont into the adapter.
void LoadTextFont();

// SetForeground(7), then StandardFont into the adapter.
void RestoreTextFont();
