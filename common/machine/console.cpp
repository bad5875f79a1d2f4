// The console: character output at the cursor in the current attribute,
// the keys as the console reads them from the BIOS, and line input.
#include <algorithm>
#include <cstring>

#include "pc.h"
#include "rom_font_8x8.h"

using namespace pc;

namespace {

// In the 320x200 picture mode the console writes into the picture, as the
// BIOS teletype does: a grid of 40 by 25 cells of 8 by 8 pixels, each
// character drawn with the ROM's 8x8 glyph.
constexpr int kGlyphSize = 8;
constexpr int kPictureColumns = kGraphicsWidth / kGlyphSize;

bool PictureMode() { return machine->mode == kGraphicsMode; }

int Columns() { return PictureMode() ? kPictureColumns : kTextColumns; }

// The glyph's set pixels take the attribute's foreground colour and the
// others colour 0, whatever the picture held there.
void DrawGlyph(int column, int row, uint8_t c, uint8_t attribute) {
  const uint8_t* glyph = rom_font_8x8 + c * kGlyphSize;
  uint8_t* cell = machine->graphics + (row * kGlyphSize) * kGraphicsWidth + column * kGlyphSize;
  const uint8_t colour = attribute & 0x0F;
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) cell[y * kGraphicsWidth + x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
  }
}

// A line feed on the last row moves the whole screen up one row; the row
// that comes free is blanks in the current attribute, or in the picture
// mode eight pixel rows of colour 0.  A text row that leaves the top is
// kept for the scrollback.
void LineFeed() {
  Machine& m = *machine;
  if (++m.cursor_row < m.rows) return;
  m.cursor_row = m.rows - 1;
  if (PictureMode()) {
    constexpr int kRowBytes = kGlyphSize * kGraphicsWidth;
    std::memmove(m.graphics, m.graphics + kRowBytes, kGraphicsBytes - kRowBytes);
    std::memset(m.graphics + kGraphicsBytes - kRowBytes, 0, kRowBytes);
    return;
  }
  KeepLeavingRow(m.text);
  std::memmove(m.text, m.text + kTextRowBytes, static_cast<size_t>(m.rows - 1) * kTextRowBytes);
  for (int c = 0; c < kTextColumns; ++c) {
    TextCell(c, m.rows - 1)[0] = ' ';
    TextCell(c, m.rows - 1)[1] = m.attribute;
  }
}

// Output that must not act on a pending break itself (the break message).
void Emit(uint8_t c) {
  Machine& m = *machine;
  switch (c) {
    case 7:
      break;  // the bell: the emulated PC has no speaker to sound
    case 8:
      if (m.cursor_column > 0) --m.cursor_column;
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      m.cursor_column = 0;
      break;
    default:
      if (PictureMode()) {
        DrawGlyph(m.cursor_column, m.cursor_row, c, m.attribute);
      } else {
        TextCell(m.cursor_column, m.cursor_row)[0] = c;
        TextCell(m.cursor_column, m.cursor_row)[1] = m.attribute;
      }
      if (++m.cursor_column >= Columns()) {
        m.cursor_column = 0;
        LineFeed();
      }
      break;
  }
}

void EchoAdd(std::string& line, uint8_t c) {
  line.push_back(static_cast<char>(c));
  PutChar(c);
}

void EraseOne(std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  PutChar(8);
  PutChar(' ');
  PutChar(8);
}

}  // namespace

void PutChar(uint8_t c) {
  ConsoleBreakCheck();
  Emit(c);
}

void PutString(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void PutLine(std::string_view text) {
  PutString(text);
  PutChar(13);
  PutChar(10);
}

void MoveCursor(int column, int row) {
  Machine& m = *machine;
  if (column < 1 || column > Columns() || row < 1 || row > m.rows) return;
  m.cursor_column = column - 1;
  m.cursor_row = row - 1;
}

int CursorColumn() { return machine->cursor_column + 1; }
int CursorRow() { return machine->cursor_row + 1; }

void SetForeground(int colour) {
  Machine& m = *machine;
  m.attribute = static_cast<uint8_t>((m.attribute & 0x70) | (colour & 0x0F) | (colour > 15 ? kBlinkBit : 0));
}

void SetBackground(int colour) {
  Machine& m = *machine;
  m.attribute = static_cast<uint8_t>((m.attribute & 0x8F) | ((colour & 7) << 4));
}

uint8_t TextAttribute() { return machine->attribute; }
void SetTextAttribute(uint8_t attribute) { machine->attribute = attribute; }
uint8_t StartupAttribute() { return machine->startup_attribute; }

void ClearScreen() {
  Machine& m = *machine;
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      TextCell(c, r)[0] = ' ';
      TextCell(c, r)[1] = m.attribute;
    }
  }
  m.cursor_column = m.cursor_row = 0;
}

void SetTextMode() {
  SetVideoMode(kTextMode);
  machine->attribute = machine->startup_attribute;
}

void CopyToScreen(const uint8_t* cells, size_t bytes) {
  std::memcpy(machine->text, cells, std::min<size_t>(bytes, kTextMemorySize));
}

uint8_t WaitKey() {
  Machine& m = *machine;
  ConsoleBreakCheck();
  if (m.has_extended_pending) {
    m.has_extended_pending = false;
    return m.extended_pending;
  }
  const uint16_t key = BiosReadKey();
  ConsoleBreakCheck();
  if (key == 0) return kKeyCtrlC;  // Ctrl-Break's key
  const uint8_t ascii = key & 0xFF;
  if (ascii == 0) {
    m.extended_pending = static_cast<uint8_t>(key >> 8);
    m.has_extended_pending = true;
    quiet_key_polls = 0;
  }
  return ascii;
}

namespace pc {

uint32_t quiet_key_polls = 0;

bool PollKeyboard() {
  Machine& m = *machine;
  PollTick();
  if (!m.key_buffer.empty()) return true;
  if (m.next_key < m.options.keys.size()) {
    OfferScriptKey();
    if (!m.key_buffer.empty()) return true;
  }
  if (m.has_extended_pending) return true;
  // No key, and the script offers none to a reading program (it has none
  // left, or its next one waits for its moment): the answer stays no until
  // the next Tick or key press, which clear the quiet polls.  The real
  // clock is read after as many polls as before, so the polls till then
  // are counted in advance.
  if (m.next_key >= m.options.keys.size() || m.options.keys[m.next_key].delay_ms >= 0) {
    if (m.real_time) {
      quiet_key_polls = static_cast<uint32_t>(kPollsPerClockRead - 1 - m.polls_since_tick);
      m.polls_since_tick = kPollsPerClockRead - 1;
    } else {
      quiet_key_polls = UINT32_MAX;
    }
  }
  return false;
}

}  // namespace pc

std::string ReadLine(int keep) {
  Machine& m = *machine;
  constexpr size_t kLineMax = 126;
  std::string line;
  for (;;) {
    uint8_t c = WaitKey();
    if (c == 0) c = WaitKey();  // an extended key: its scan code counts as a character
    switch (c) {
      case kKeyBackspace:
      case 19:  // Ctrl-S
        EraseOne(line);
        break;
      case kKeyEsc:
      case 1:  // Ctrl-A
        while (!line.empty()) EraseOne(line);
        break;
      case 4:  // Ctrl-D: the previous line's next character
        if (line.size() < m.previous_line.size() && line.size() < kLineMax) {
          EchoAdd(line, static_cast<uint8_t>(m.previous_line[line.size()]));
        }
        break;
      case 6:  // Ctrl-F: the rest of the previous line
        while (line.size() < m.previous_line.size() && line.size() < kLineMax) {
          EchoAdd(line, static_cast<uint8_t>(m.previous_line[line.size()]));
        }
        break;
      case kKeyEnter:
        PutChar(13);
        PutChar(10);
        m.previous_line = line;
        if (keep < 0) keep = 0;
        return line.substr(0, static_cast<size_t>(keep));
      default:
        if (c >= 32 && line.size() < kLineMax) EchoAdd(line, c);
        break;
    }
  }
}
