// The PC's numbers by name: the I/O ports, BIOS data area offsets and
// interrupt numbers the programs use, the text and graphics screen's
// geometry, the BIOS codes of the keys the programs read, and the VGA's
// frame, from which the retrace, the blink and every other timing derive.
// Programs, the machine and the displays spell these values only here.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// I/O ports

constexpr uint16_t kDacReadIndexPort = 0x3C7;   // the entry the next data reads come from
constexpr uint16_t kDacWriteIndexPort = 0x3C8;  // the entry the next data writes go to
constexpr uint16_t kDacDataPort = 0x3C9;        // red, green, blue in turn, then the next entry
constexpr uint16_t kInputStatusPort = 0x3DA;    // input status register 1 (colour)
constexpr uint8_t kVerticalRetraceBit = 0x08;   // of the input status register
constexpr uint8_t kDisplayDisabledBit = 0x01;   // of the input status register: no picture drawn
constexpr uint16_t kTimerControlPort = 0x43;    // the timer's control port: a read takes a delay unit

// ---------------------------------------------------------------------------
// BIOS data area (segment 0040h) and interrupt vectors

constexpr int kBiosDataSize = 256;
constexpr int kBiosEquipmentWord = 0x10;  // two bytes; bits 4-5: the initial video mode
constexpr int kBiosVideoMode = 0x49;
constexpr int kBiosTextColumns = 0x4A;
constexpr int kBiosBreakFlag = 0x71;  // bit 7 set by Ctrl-Break
constexpr uint8_t kBreakFlagBit = 0x80;

constexpr uint8_t kCtrlBreakInterrupt = 0x1B;

// ---------------------------------------------------------------------------
// Screens

constexpr int kTextMode = 0x03;      // 80 x 25 colour text
constexpr int kGraphicsMode = 0x13;  // 320 x 200 in 256 colours
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextCellBytes = 2;                             // character code, then attribute
constexpr int kTextRowBytes = kTextColumns * kTextCellBytes;  // 160
constexpr int kTextScreenBytes = kTextRows * kTextRowBytes;   // 4000
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr int kGraphicsBytes = kGraphicsWidth * kGraphicsHeight;
constexpr int kPaletteEntries = 256;
constexpr int kPaletteBytes = kPaletteEntries * 3;
constexpr uint8_t kBlinkBit = 0x80;  // of a text attribute

// ---------------------------------------------------------------------------
// Keys: the character codes and scan codes of the BIOS keyboard service.
// An extended key gives character code 0 with its scan code.

constexpr uint8_t kKeyCtrlC = 3;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;

constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanF1 = 0x3B;  // F1 to F10 follow in order
constexpr uint8_t kScanF2 = 0x3C;
constexpr uint8_t kScanF3 = 0x3D;
constexpr uint8_t kScanF4 = 0x3E;
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;
// Function keys with a shift key held: F1 to F10 follow in order from
// each, F11 and F12 from theirs.
constexpr uint8_t kScanShiftF1 = 0x54;
constexpr uint8_t kScanCtrlF1 = 0x5E;
constexpr uint8_t kScanAltF1 = 0x68;
constexpr uint8_t kScanShiftF11 = 0x87;
constexpr uint8_t kScanCtrlF11 = 0x89;
constexpr uint8_t kScanAltF11 = 0x8B;
// The cursor keys that give codes of their own with Ctrl.
constexpr uint8_t kScanCtrlLeft = 0x73;
constexpr uint8_t kScanCtrlRight = 0x74;
constexpr uint8_t kScanCtrlEnd = 0x75;
constexpr uint8_t kScanCtrlPgDn = 0x76;
constexpr uint8_t kScanCtrlHome = 0x77;
constexpr uint8_t kScanCtrlPgUp = 0x84;
// Alt with the top row: 1 to 9, 0, - and = follow in order.
constexpr uint8_t kScanAlt1 = 0x78;

// ---------------------------------------------------------------------------
// Time

constexpr int64_t kNsPerUs = 1000;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerSecond = 1000000000;

// One VGA frame: 449 lines of 100 character clocks of 9 dots at 28.322 MHz
// (70.086 Hz).  Frame n starts with its vertical retrace at n frames of the
// run's clock.
constexpr int64_t kFrameNs = 14268060;
// Vertical retrace lasts two lines of a frame.
constexpr int64_t kRetraceNs = 63556;
// Blinking characters and the cursor show for 16 frames, then hide for 16.
constexpr int64_t kBlinkPeriodNs = 16 * kFrameNs;
// A read of the timer's control port takes about a microsecond.
constexpr int64_t kDelayUnitNs = kNsPerUs;
