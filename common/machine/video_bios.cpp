// The video BIOS, interrupt 10h: modes, cursor, pages, window scrolls,
// DAC blocks, fonts, the EGA information and scan-line services and the
// display combination, over the VGA's memory, DAC and fonts.
#include <algorithm>
#include <cstring>

#include "pc.h"
#include "rom_font_8x8.h"
#include "standard_font_8x16.h"

namespace pc {
namespace {

bool HasEga() {
  switch (machine->options.adapter) {
    case AdapterSetting::kCga:
    case AdapterSetting::kMda:
    case AdapterSetting::kNone:
      return false;
    default:
      return true;
  }
}

// The active display code the display-combination service reports, or -1
// when the adapter has no such service (EGA and older).
int DisplayCombinationCode() {
  // A code of zero or more stored on the machine takes precedence over the one derived from the
  // adapter; a negative one means that none is set.
  if (machine->display_combination_code >= 0) return machine->display_combination_code;
  switch (machine->options.adapter) {
    case AdapterSetting::kVgaColor:
      return 0x08;
    case AdapterSetting::kVgaMono:
      return 0x07;
    case AdapterSetting::kMcgaColor:
      return 0x0C;
    case AdapterSetting::kMcgaMono:
      return 0x0B;
    case AdapterSetting::kNone:
      return 0x00;
    // The negative result makes service 1Ah return with the registers untouched, so a caller that
    // checks AL for 1Ah learns that the service is absent.
    default:
      return -1;
  }
}

// Both corners are zero-based and inclusive. The bottom right is cut to the current screen, so
// bottom 49 on a 25-row screen becomes 24, while a top left outside the screen or past the other
// corner makes the call do nothing.
void Scroll(int top, int left, int bottom, int right, int lines, uint8_t fill, bool up) {
  Machine& m = *machine;
  bottom = std::min(bottom, m.rows - 1);
  right = std::min(right, kTextColumns - 1);
  if (top < 0 || left < 0 || top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Rows that a scroll of the whole width moves out of the top of the
  // screen are kept for the scrollback; a window blanked whole (no count
  // of lines) loses its rows in place.
  if (up && top == 0 && left == 0 && right == kTextColumns - 1 && lines >= 1 && lines <= height) {
    // Saved before the moves below overwrite these rows, from the top down so that they are handed
    // over in reading order.
    for (int r = 0; r < lines; ++r) KeepLeavingRow(TextCell(0, r));
  }
  // With the count equal to the height, neither move loop runs and the fill loop blanks the whole
  // window. This stays after the scrollback test, which has to see the count as the caller gave
  // it.
  if (lines <= 0 || lines > height) lines = height;
  const size_t width = static_cast<size_t>(right - left + 1) * 2;
  if (up) {
    // Copies from the top down because each source row lies below its target and must be read
    // before it is overwritten. For rows 5 to 9 and two lines, 7, 8 and 9 move to 5, 6 and 7, then
    // 8 and 9 are blanked.
    for (int r = top; r + lines <= bottom; ++r)
      std::memmove(TextCell(left, r), TextCell(left, r + lines), width);
    for (int r = bottom - lines + 1; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) TextCell(c, r)[0] = ' ', TextCell(c, r)[1] = fill;
    }
  } else {
    // The mirror case runs from the bottom up, since here the source rows lie above their targets.
    for (int r = bottom; r - lines >= top; --r)
      std::memmove(TextCell(left, r), TextCell(left, r - lines), width);
    for (int r = top; r < top + lines; ++r) {
      for (int c = left; c <= right; ++c) TextCell(c, r)[0] = ' ', TextCell(c, r)[1] = fill;
    }
  }
}

}  // namespace
}  // namespace pc

using namespace pc;

// Dispatches on AH, and for the palette and font groups again on AL. Answers go back through the
// same registers, and a function without a case leaves them as they came.
void VideoInterrupt(Registers& r) {
  Machine& m = *machine;
  switch (r.ah()) {
    case 0x00: {
      // Bit 7 is the BIOS request to keep video memory. It is dropped here, so 83h acts as 03h and
      // the reset still clears the memory of the mode it sets.
      const int mode = r.al() & 0x7F;
      ResetVideoMode(mode == kGraphicsMode ? kGraphicsMode : kTextMode);
      break;
    }
    case 0x01:
      m.cursor_start = r.ch();
      m.cursor_end = r.cl();
      break;
    case 0x02:
      // The limit follows the current row count, which font loads change, so the same request can
      // land on different rows.
      m.cursor_row = std::min<int>(r.dh(), m.rows - 1);
      m.cursor_column = std::min<int>(r.dl(), kTextColumns - 1);
      break;
    case 0x03:
      // Row 5, column 10 comes back as 050Ah.
      r.dx = static_cast<uint16_t>(m.cursor_row << 8 | m.cursor_column);
      r.cx = static_cast<uint16_t>(m.cursor_start << 8 | m.cursor_end);
      break;
    case 0x05:
      m.display_page = r.al();
      break;
    case 0x06:
    case 0x07:
      Scroll(r.ch(), r.cl(), r.dh(), r.dl(), r.al(), r.bh(), r.ah() == 0x06);
      break;
    case 0x0F:
      r.ax = static_cast<uint16_t>((m.mode == kGraphicsMode ? 40 : kTextColumns) << 8 | m.mode);
      r.bx = static_cast<uint16_t>((m.display_page << 8) | r.bl());
      break;
    case 0x10:
      switch (r.al()) {
        case 0x10:
          // The registers hold red, green and blue in the order DH, CH, CL, and each component
          // keeps six bits, the width of a VGA DAC component.
          m.dac[(r.bx & 0xFF) * 3 + 0] = r.dh() & 0x3F;
          m.dac[(r.bx & 0xFF) * 3 + 1] = r.ch() & 0x3F;
          m.dac[(r.bx & 0xFF) * 3 + 2] = r.cl() & 0x3F;
          break;
        case 0x12:
          // The block stops at the last DAC entry: BX 250 with CX 10 writes entries 250 to 255 and
          // ignores the other four. A null pointer transfers nothing.
          for (int i = 0; i < r.cx && r.bx + i < 256 && r.es_pointer; ++i) {
            for (int c = 0; c < 3; ++c) m.dac[(r.bx + i) * 3 + c] = r.es_pointer[i * 3 + c] & 0x3F;
          }
          break;
        case 0x17:
          for (int i = 0; i < r.cx && r.bx + i < 256 && r.es_pointer; ++i) {
            std::memcpy(r.es_pointer + i * 3, m.dac + (r.bx + i) * 3, 3);
          }
          break;
        case 0x00:
          if (r.bl() < 16) m.attribute_palette[r.bl()] = r.bh() & 0x3F;
          break;
        default:
          break;
      }
      break;
    case 0x11:
      switch (r.al()) {
        case 0x00:
        case 0x10:
          if (r.bl() == 0 && r.es_pointer && r.bh() > 0) {
            LoadFontGlyphs(r.es_pointer, r.bh(), r.cx, r.dx);
            // AL 10h also changes the character height and with it the row count, whereas 00h
            // replaces only the glyphs. Clamping to 8 through 16 keeps the screen between 50 and
            // 25 rows.
            if (r.al() == 0x10) SetCharHeight(std::clamp<int>(r.bh(), 8, 16));
          }
          break;
        case 0x02:
        case 0x12:
          if (r.bl() == 0) {
            LoadFontGlyphs(rom_font_8x8, 8, 256, 0);
            if (r.al() == 0x12) SetCharHeight(8);
          }
          break;
        case 0x01:
        case 0x11:
        case 0x04:
        case 0x14:
          if (r.bl() == 0) {
            LoadFontGlyphs(standard_font_8x16, 16, 256, 0);
            // Bit 4 separates 11h and 14h, which set the height, from 01h and 04h, which load
            // glyphs alone.
            if (r.al() & 0x10) SetCharHeight(16);
          }
          break;
        default:
          break;
      }
      break;
    case 0x12:
      if (r.bl() == 0x10) {
        if (HasEga()) {
          const bool mono = m.options.adapter == AdapterSetting::kEgaMono ||
                            m.options.adapter == AdapterSetting::kVgaMono ||
                            m.options.adapter == AdapterSetting::kMcgaMono;
          r.bx = static_cast<uint16_t>((mono ? 1 : 0) << 8 | 3);
          r.cx = 0x0009;
        }
      } else if (r.bl() == 0x30) {
        m.scan_lines_400 = r.al() == 2;
        // AL 12h tells the caller that the function is supported; AH is kept.
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 0x12);
      }
      break;
    case 0x1A:
      if (r.al() == 0x00) {
        const int code = DisplayCombinationCode();
        if (code >= 0) {
          r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 0x1A);
          r.bx = static_cast<uint16_t>(code & 0xFF);
        }
      }
      break;
    default:
      break;
  }
}
