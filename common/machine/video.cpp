// The VGA: video memory, modes, fonts, the DAC and its ports, the retrace
// signal, and the video BIOS (interrupt 10h) over them.
#include <time.h>

#include <algorithm>
#include <cstring>

#include "pc.h"
#include "rom_font_8x8.h"
#include "standard_font_8x16.h"

namespace pc {
namespace {

// Text colours reach the DAC through the attribute controller's palette
// registers; these are the values every text mode set loads.
constexpr uint8_t kTextAttributePalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Vertical retrace lasts two lines of a frame.
constexpr int64_t kRetraceNs = 63556;

void LoadVgaGraphicsPalette(uint8_t* dac) {
  static const uint8_t kCga[16][3] = {{0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},  {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  static const uint8_t kLevels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue circle from blue through magenta, red, yellow, green and cyan,
  // as indices into a level set (0 darkest component, 4 brightest).
  static const uint8_t kHue[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                      {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                      {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                      {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  std::memset(dac, 0, 768);
  for (int i = 0; i < 16; ++i) std::memcpy(dac + i * 3, kCga[i], 3);
  for (int i = 0; i < 16; ++i) std::fill_n(dac + (16 + i) * 3, 3, kGrey[i]);
  int entry = 32;
  for (const auto& levels : kLevels) {
    for (const auto& hue : kHue) {
      for (int c = 0; c < 3; ++c) dac[entry * 3 + c] = levels[hue[c]];
      ++entry;
    }
  }
}

// The 64 colours of the EGA, which text modes load into the first 64 DAC
// entries: bits 0-2 the primary blue, green, red (42), bits 3-5 the
// secondary ones (21).
void LoadTextPalette(uint8_t* dac) {
  std::memset(dac, 0, 768);
  for (int i = 0; i < 64; ++i) {
    dac[i * 3 + 0] = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
    dac[i * 3 + 1] = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
    dac[i * 3 + 2] = (i & 1) * 42 + ((i >> 3) & 1) * 21;
  }
}

void SetCharHeight(int height) {
  Machine& m = *machine;
  m.char_height = height;
  m.rows = 400 / height;
}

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
  if (machine->display_combination_code >= 0) return machine->display_combination_code;
  switch (machine->options.adapter) {
    case AdapterSetting::kVgaColor: return 0x08;
    case AdapterSetting::kVgaMono: return 0x07;
    case AdapterSetting::kMcgaColor: return 0x0C;
    case AdapterSetting::kMcgaMono: return 0x0B;
    case AdapterSetting::kNone: return 0x00;
    default: return -1;
  }
}

void Scroll(int top, int left, int bottom, int right, int lines, uint8_t fill, bool up) {
  Machine& m = *machine;
  bottom = std::min(bottom, m.rows - 1);
  right = std::min(right, 79);
  if (top < 0 || left < 0 || top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  const size_t width = static_cast<size_t>(right - left + 1) * 2;
  if (up) {
    for (int r = top; r + lines <= bottom; ++r) std::memmove(TextCell(left, r), TextCell(left, r + lines), width);
    for (int r = bottom - lines + 1; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) TextCell(c, r)[0] = ' ', TextCell(c, r)[1] = fill;
    }
  } else {
    for (int r = bottom; r - lines >= top; --r) std::memmove(TextCell(left, r), TextCell(left, r - lines), width);
    for (int r = top; r < top + lines; ++r) {
      for (int c = left; c <= right; ++c) TextCell(c, r)[0] = ' ', TextCell(c, r)[1] = fill;
    }
  }
}

int64_t ClockNsForPorts() { return Now(); }

// Waits until the retrace signal next changes (or jumps the emulated clock
// there) and returns the new state: a program polling the status register
// thus costs no host time while it waits.
int NextRetraceEdge(int64_t now, int state) {
  Machine& m = *machine;
  const int64_t phase = now % kFrameNs;
  const int64_t edge = state ? now - phase + kRetraceNs : now - phase + kFrameNs;
  if (m.real_time) {
    Tick();
    timespec ts;
    const int64_t target = m.start_real_ns + edge;
    ts.tv_sec = target / 1000000000;
    ts.tv_nsec = target % 1000000000;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    m.clock_ns = edge;
  } else {
    // The emulated clock goes there as a wait does, so --stop-at, the idle
    // stop and timed keys act at their own moments on the way.
    AdvanceTo(edge);
  }
  return !state;
}

// `count` reads of the timer's control port, a microsecond each.  The
// emulated clock makes the whole wait in one jump, which stops on the way
// at the same moments (timed keys, --stop-at, the idle stop) as a jump per
// read would.  The real clock keeps a debt of reads and waits it off a
// millisecond at a time, against a deadline so that the waits' own
// overshoot does not add up.
void PaceDelayUnits(uint64_t count) {
  Machine& m = *machine;
  if (!m.real_time) {
    AdvanceTo(m.clock_ns + static_cast<int64_t>(count) * 1000);
    return;
  }
  while (count > 0) {
    // The reads that bring the debt to a millisecond, or all that are left.
    const uint64_t to_wait = static_cast<uint64_t>((1000000 - m.delay_debt_ns + 999) / 1000);
    const uint64_t taken = count < to_wait ? count : to_wait;
    count -= taken;
    m.delay_debt_ns += static_cast<int64_t>(taken) * 1000;
    if (m.delay_debt_ns < 1000000) return;
    const int64_t now = Now();
    if (m.pace_deadline_ns < now - 5000000) m.pace_deadline_ns = now;
    m.pace_deadline_ns += m.delay_debt_ns;
    m.delay_debt_ns = 0;
    AdvanceTo(m.pace_deadline_ns);
  }
}

}  // namespace

uint8_t* TextCell(int column, int row) { return machine->text + row * 160 + column * 2; }

void LoadFontGlyphs(const uint8_t* glyphs, int height, int count, int first) {
  Machine& m = *machine;
  for (int i = 0; i < count && first + i < 256; ++i) {
    uint8_t* slot = m.font + (first + i) * 32;
    std::memset(slot, 0, 32);
    std::memcpy(slot, glyphs + i * height, std::min(height, 32));
  }
}

void LoadStandardPalette(int mode) {
  Machine& m = *machine;
  if (mode == 0x13) {
    LoadVgaGraphicsPalette(m.dac);
  } else {
    LoadTextPalette(m.dac);
  }
  std::memcpy(m.attribute_palette, kTextAttributePalette, 16);
}

void ResetVideoMode(int mode) {
  Machine& m = *machine;
  m.mode = mode;
  if (mode == 0x13) {
    std::memset(m.graphics, 0, sizeof m.graphics);
    SetCharHeight(8);
    m.rows = 25;
  } else {
    for (int i = 0; i < kTextMemorySize; i += 2) m.text[i] = ' ', m.text[i + 1] = 0x07;
    LoadFontGlyphs(standard_font_8x16, 16, 256, 0);
    SetCharHeight(16);
  }
  LoadStandardPalette(mode);
  m.cursor_column = m.cursor_row = 0;
  m.cursor_start = 6;
  m.cursor_end = 7;
  m.display_page = 0;
  m.dac_read_component = m.dac_write_component = 0;
  m.bios_data[0x49] = static_cast<uint8_t>(mode);
  m.bios_data[0x4A] = mode == 0x13 ? 40 : 80;
}

}  // namespace pc

using namespace pc;

VideoState CurrentVideo() {
  Machine& m = *machine;
  VideoState v;
  v.mode = m.mode;
  v.rows = m.rows;
  v.char_height = m.char_height;
  v.text = m.text;
  v.pixels = m.graphics;
  v.font = m.font;
  v.dac = m.dac;
  v.attribute_palette = m.attribute_palette;
  v.cursor_column = m.cursor_column;
  v.cursor_row = m.cursor_row;
  v.cursor_start = m.cursor_start;
  v.cursor_end = m.cursor_end;
  return v;
}

uint8_t* TextMemory() { return machine->text; }
uint8_t* GraphicsMemory() { return machine->graphics; }

uint8_t PortRead(uint16_t port) {
  Machine& m = *machine;
  switch (port) {
    case 0x3C9: {
      const uint8_t value = m.dac[m.dac_read_index * 3 + m.dac_read_component];
      if (++m.dac_read_component == 3) {
        m.dac_read_component = 0;
        m.dac_read_index = (m.dac_read_index + 1) & 0xFF;
      }
      return value;
    }
    case 0x3C8:
      return static_cast<uint8_t>(m.dac_write_index);
    case 0x3DA: {
      const int64_t now = ClockNsForPorts();
      int state = (now % kFrameNs) < kRetraceNs;
      if (state == m.last_retrace_state) state = NextRetraceEdge(now, state);
      m.last_retrace_state = state;
      return state ? 0x09 : 0x00;
    }
    case 0x43:
      PaceDelayUnits(1);
      return 0;
    default:
      return 0xFF;
  }
}

void PortReadRepeated(uint16_t port, uint32_t count) {
  if (port == 0x43) {
    PaceDelayUnits(count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) PortRead(port);
}

void PortWrite(uint16_t port, uint8_t value) {
  Machine& m = *machine;
  switch (port) {
    case 0x3C7:
      m.dac_read_index = value;
      m.dac_read_component = 0;
      break;
    case 0x3C8:
      m.dac_write_index = value;
      m.dac_write_component = 0;
      break;
    case 0x3C9:
      m.dac[m.dac_write_index * 3 + m.dac_write_component] = value & 0x3F;
      if (++m.dac_write_component == 3) {
        m.dac_write_component = 0;
        m.dac_write_index = (m.dac_write_index + 1) & 0xFF;
      }
      break;
    default:
      break;  // timer, speaker and other ports: no effect here
  }
}

void VideoInterrupt(Registers& r) {
  Machine& m = *machine;
  switch (r.ah()) {
    case 0x00: {
      const int mode = r.al() & 0x7F;
      ResetVideoMode(mode == 0x13 ? 0x13 : 3);
      break;
    }
    case 0x01:
      m.cursor_start = r.ch();
      m.cursor_end = r.cl();
      break;
    case 0x02:
      m.cursor_row = std::min<int>(r.dh(), m.rows - 1);
      m.cursor_column = std::min<int>(r.dl(), 79);
      break;
    case 0x03:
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
      r.ax = static_cast<uint16_t>((m.mode == 0x13 ? 40 : 80) << 8 | m.mode);
      r.bx = static_cast<uint16_t>((m.display_page << 8) | r.bl());
      break;
    case 0x10:
      switch (r.al()) {
        case 0x10:
          m.dac[(r.bx & 0xFF) * 3 + 0] = r.dh() & 0x3F;
          m.dac[(r.bx & 0xFF) * 3 + 1] = r.ch() & 0x3F;
          m.dac[(r.bx & 0xFF) * 3 + 2] = r.cl() & 0x3F;
          break;
        case 0x12:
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

void EquipmentInterrupt(Registers& r) {
  r.ax = static_cast<uint16_t>(machine->bios_data[0x11] << 8 | machine->bios_data[0x10]);
}

void SetVideoMode(int mode) {
  Registers r;
  r.ax = static_cast<uint16_t>(mode & 0xFF);
  VideoInterrupt(r);
}

void SetCursorShape(uint8_t start, uint8_t end) {
  Registers r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>(start << 8 | end);
  VideoInterrupt(r);
}

void SelectDisplayPage(int page) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x0500 | (page & 0xFF));
  VideoInterrupt(r);
}

void LoadFont(const uint8_t* glyphs, int bytes_per_glyph, int count, int first, int block) {
  Registers r;
  r.ax = 0x1110;
  r.bx = static_cast<uint16_t>(bytes_per_glyph << 8 | block);
  r.cx = static_cast<uint16_t>(count);
  r.dx = static_cast<uint16_t>(first);
  r.es_pointer = const_cast<uint8_t*>(glyphs);
  VideoInterrupt(r);
}

void Select400ScanLines() {
  Registers r;
  r.ax = 0x1202;
  r.bx = 0x0030;
  VideoInterrupt(r);
}

void LoadRomFont8x8() {
  Registers r;
  r.ax = 0x1112;
  r.bx = 0;
  VideoInterrupt(r);
}

void ReadPaletteBlock(uint8_t* palette, int first, int count) {
  Registers r;
  r.ax = 0x1017;
  r.bx = static_cast<uint16_t>(first);
  r.cx = static_cast<uint16_t>(count);
  r.es_pointer = palette;
  VideoInterrupt(r);
}

void WritePaletteBlock(const uint8_t* palette, int first, int count) {
  Registers r;
  r.ax = 0x1012;
  r.bx = static_cast<uint16_t>(first);
  r.cx = static_cast<uint16_t>(count);
  r.es_pointer = const_cast<uint8_t*>(palette);
  VideoInterrupt(r);
}

namespace {

// The scroll services 06h (up) and 07h (down) by one line.
void ScrollWindow(uint16_t function, int top, int left, int bottom, int right, uint8_t fill) {
  Registers r;
  r.ax = static_cast<uint16_t>(function << 8 | 1);
  r.bx = static_cast<uint16_t>(fill << 8);
  r.cx = static_cast<uint16_t>(top << 8 | left);
  r.dx = static_cast<uint16_t>(bottom << 8 | right);
  VideoInterrupt(r);
}

}  // namespace

void ScrollWindowUp(int top, int left, int bottom, int right, uint8_t fill) {
  ScrollWindow(0x06, top, left, bottom, right, fill);
}

void ScrollWindowDown(int top, int left, int bottom, int right, uint8_t fill) {
  ScrollWindow(0x07, top, left, bottom, right, fill);
}
