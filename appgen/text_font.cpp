// The two font loads and the copy of a stored screen.
#include "screens.h"

#include "machine.h"
#include "standard_font_8x16.h"

const uint8_t* const StandardFont = standard_font_8x16;

namespace {

// The BIOS's load-user-font service (interrupt 10h, AX = 1110h): 256
// glyphs of 16 bytes from character 0 into font block 0.  The mode stays
// 80 x 25 and the screen's contents are unchanged; only their shapes change.
void LoadFontGlyphs(const uint8_t* font) { LoadFont(font, 16, 256, 0, 0); }

}  // namespace

void ShowScreen(const unsigned char* screen) { CopyToScreen(screen, kTextScreenBytes); }

void LoadTextFont() {
  SetForeground(7);
  LoadFontGlyphs(DisplayFont);
}

void RestoreTextFont() {
  SetForeground(7);
  LoadFontGlyphs(StandardFont);
}
