// The VGA and the video BIOS: modes, the DAC and its ports, the retrace
// signal, fonts, scrolling and the display combination.
#include <gtest/gtest.h>

#include <cstring>

#include "host.h"
#include "machine.h"
#include "rom_font_8x8.h"
#include "standard_font_8x16.h"
#include "testing.h"

namespace {

TEST(Video, ModeSetsClearAndLoadTheStandardPaletteAndFont) {
  RunTestProgram({}, [] {
    SetCursorShape(0x26, 0x07);
    SetVideoMode(0x13);
    VideoState v = CurrentVideo();
    EXPECT_EQ(v.mode, 0x13);
    EXPECT_EQ(GraphicsMemory()[123], 0);
    const uint8_t want13[][3] = {{0, 0, 42}, {63, 63, 63}, {0, 0, 0}, {63, 0, 0}};
    const int entries13[] = {1, 31, 16, 40};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(0, std::memcmp(v.dac + entries13[i] * 3, want13[i], 3)) << entries13[i];
    SetVideoMode(3);
    v = CurrentVideo();
    EXPECT_EQ(v.rows, 25);
    EXPECT_FALSE(v.cursor_hidden());
    EXPECT_EQ(TextMemory()[0], ' ');
    EXPECT_EQ(TextMemory()[1], 0x07);
    // Colour 6 is DAC entry 20 (brown), colours 8-15 entries 56-63.
    EXPECT_EQ(v.attribute_palette[6], 20);
    EXPECT_EQ(v.attribute_palette[8], 56);
    const uint8_t brown[3] = {42, 21, 0}, dark_grey[3] = {21, 21, 21}, white[3] = {63, 63, 63};
    EXPECT_EQ(0, std::memcmp(v.dac + 20 * 3, brown, 3));
    EXPECT_EQ(0, std::memcmp(v.dac + 56 * 3, dark_grey, 3));
    EXPECT_EQ(0, std::memcmp(v.dac + 63 * 3, white, 3));
    EXPECT_EQ(0, std::memcmp(v.font + 'A' * 32, standard_font_8x16 + 'A' * 16, 16));
  });
}

TEST(Video, DacPortsAdvanceTheIndexAfterBlue) {
  RunTestProgram({}, [] {
    PortWrite(0x3C8, 255);
    for (int v : {1, 2, 3, 4, 5, 70}) PortWrite(0x3C9, static_cast<uint8_t>(v));
    const uint8_t* dac = CurrentVideo().dac;
    EXPECT_EQ(dac[255 * 3 + 2], 3);
    EXPECT_EQ(dac[0], 4) << "the index wraps to 0";
    EXPECT_EQ(dac[2], 70 & 63) << "six bits are kept";
    PortWrite(0x3C7, 255);
    EXPECT_EQ(PortRead(0x3C9), 1);
    EXPECT_EQ(PortRead(0x3C9), 2);
    EXPECT_EQ(PortRead(0x3C9), 3);
    EXPECT_EQ(PortRead(0x3C9), 4);
    uint8_t block[768];
    ReadPaletteBlock(block, 0, 256);
    block[3] = 33;
    WritePaletteBlock(block, 0, 256);
    EXPECT_EQ(CurrentVideo().dac[3], 33);
  });
}

TEST(Video, RetraceComesAt70HzAndWaitingForItCostsEmulatedTimeOnly) {
  RunTestProgram({}, [] {
    auto wait_retrace = [] {
      while (PortRead(0x3DA) & 8) {
      }
      while (!(PortRead(0x3DA) & 8)) {
      }
    };
    wait_retrace();
    const uint64_t start = ClockMilliseconds();
    for (int i = 0; i < 701; ++i) wait_retrace();
    EXPECT_NEAR(static_cast<double>(ClockMilliseconds() - start), 701 * 1000 / 70.086, 2.0);
    const uint64_t before = ClockMilliseconds();
    for (int i = 0; i < 4000; ++i) PortRead(0x43);
    EXPECT_EQ(ClockMilliseconds() - before, 4u) << "a read of port 43h takes about a microsecond";
    PortReadRepeated(0x43, 4000);
    EXPECT_EQ(ClockMilliseconds() - before, 8u) << "4000 reads in one call take as long as one by one";
  });
}

// A program that last read the signal away from a retrace, and reads it
// again after the signal has been through a retrace, sees it as it is: a
// wait for the retrace begun there ends at the next one, not one later.
// (On a real-time display the first wait of a program begins wherever
// the host's start-up left it.)
TEST(Video, AWaitForTheRetraceEndsAtTheNextOneWhereverTheReadBeforeWas) {
  RunTestProgram({}, [] {
    auto wait_retrace = [] {
      while (PortRead(0x3DA) & 8) {
      }
      while (!(PortRead(0x3DA) & 8)) {
      }
    };
    wait_retrace();
    EXPECT_EQ(ClockMilliseconds(), 14u) << "the second retrace begins at 14.27 ms";
    EXPECT_EQ(PortRead(0x3DA) & 8, 0) << "read again at once: the retrace is over";
    Pause(20);
    EXPECT_EQ(ClockMilliseconds(), 34u);
    wait_retrace();
    EXPECT_EQ(ClockMilliseconds(), 42u) << "the fourth retrace begins at 42.80 ms";
  });
}

TEST(Video, FontsAnd80x50) {
  RunTestProgram({}, [] {
    uint8_t font[4096];
    std::memset(font, 0xAA, sizeof font);
    Registers r;
    r.ax = 0x1110;
    r.bx = 0x1000;
    r.cx = 256;
    r.es_pointer = font;
    VideoInterrupt(r);
    EXPECT_EQ(CurrentVideo().font[65 * 32 + 15], 0xAA);
    TextMemory()[0] = 'Q';
    SetVideoMode(3);
    EXPECT_EQ(CurrentVideo().font[65 * 32 + 15], standard_font_8x16[65 * 16 + 15]);
    Select400ScanLines();
    SetVideoMode(3);
    LoadRomFont8x8();
    const VideoState v = CurrentVideo();
    EXPECT_EQ(v.rows, 50);
    EXPECT_EQ(v.char_height, 8);
    EXPECT_EQ(0, std::memcmp(v.font + 'A' * 32, rom_font_8x8 + 'A' * 8, 8));
    MoveCursor(1, 50);
    EXPECT_EQ(CursorRow(), 50);
  });
}

TEST(Video, ScrollWindowMovesOnlyTheWindow) {
  RunTestProgram({}, [] {
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) TextMemory()[row * 160 + col * 2] = static_cast<uint8_t>('A' + row);
    }
    ScrollWindowUp(4, 3, 19, 15, 0x07);
    EXPECT_EQ(TextMemory()[4 * 160 + 3 * 2], 'F');
    EXPECT_EQ(TextMemory()[19 * 160 + 15 * 2], ' ');
    EXPECT_EQ(TextMemory()[19 * 160 + 16 * 2], 'T') << "cells outside the window stay";
    EXPECT_EQ(TextMemory()[4 * 160 + 2 * 2], 'E');
    ScrollWindowDown(4, 3, 19, 15, 0x1F);
    EXPECT_EQ(TextMemory()[4 * 160 + 3 * 2], ' ');
    EXPECT_EQ(TextMemory()[4 * 160 + 3 * 2 + 1], 0x1F);
    EXPECT_EQ(TextMemory()[5 * 160 + 3 * 2], 'F');
  });
}

// Whatever registers a program passes, the services stay inside the
// machine's memory, palette and glyph table (the sanitizer build checks
// every access); out-of-range parts are dropped or clamped.
TEST(Video, ServicesStayInsideTheMachineWhateverTheRegisters) {
  RunTestProgram({}, [] {
    static uint8_t source[256 * 3 * 256];
    std::memset(source, 0x2A, sizeof source);
    const Registers cases[] = {
        {0x0200, 0, 0, 0xFFFF},            // cursor past the last row and column
        {0x0600, 0x0700, 0x0000, 0xFFFF},  // scroll a window larger than the screen
        {0x0701, 0x0700, 0xFF00, 0xFFFF},  // a window starting below the screen
        {0x1010, 0x01FF, 0x3F3F, 0x3F00},  // one DAC entry, index in BL only
        {0x1012, 0x00F0, 0x0100, 0},       // a block running past entry 255
        {0x1012, 0xFFFF, 0xFFFF, 0},       // a block starting past entry 255
        {0x1017, 0x00FF, 0xFFFF, 0},      {0x1110, 0x1000, 0x0100, 0x00FF},  // 256 glyphs from code 255
        {0x1100, 0xFF00, 0xFFFF, 0xFFFF},                                    // first code far past 255
        {0x1110, 0x0100, 0xFFFF, 0},                                         // one-line glyphs, a huge count
        {0x1000, 0x3FFF, 0, 0},                                              // attribute register past 15
    };
    for (Registers r : cases) {
      r.es_pointer = source;
      VideoInterrupt(r);
    }
    EXPECT_EQ(CursorColumn(), 80);
    EXPECT_LE(CursorRow(), CurrentVideo().rows);
    PutChar('x');
    EXPECT_EQ(CursorColumn(), 1) << "output at the clamped cursor wraps and scrolls as usual";
  });
}

TEST(Video, AdapterSettingsAnswerTheBiosServices) {
  struct Case {
    const char* adapter;
    int combination;     // BL of service 1Ah, -1 when absent
    int ega_colour;      // BH of service 12h/10h, -1 when absent
    int equipment_mode;  // bits 4-5 of the equipment word
  } cases[] = {
      {"vga-color", 8, 0, 2},    {"vga-mono", 7, 1, 3},   {"mcga-color", 0x0C, 0, 2},
      {"mcga-mono", 0x0B, 1, 2}, {"ega-color", -1, 0, 2}, {"ega-mono", -1, 1, 3},
      {"cga", -1, -1, 2},        {"mda", -1, -1, 3},      {"none", 0, -1, 2},
  };
  for (const Case& c : cases) {
    RunTestProgram({std::string("--adapter=") + c.adapter}, [&] {
      Registers r;
      r.ax = 0x1A00;
      VideoInterrupt(r);
      EXPECT_EQ(r.al() == 0x1A ? r.bl() : -1, c.combination) << c.adapter;
      r = Registers();
      r.ax = 0x1200;
      r.bx = 0x0010;
      VideoInterrupt(r);
      EXPECT_EQ(r.bx == 0x0010 ? -1 : r.bh(), c.ega_colour) << c.adapter;
      r = Registers();
      EquipmentInterrupt(r);
      EXPECT_EQ((r.ax >> 4) & 3, c.equipment_mode) << c.adapter;
    });
  }
}

}  // namespace
