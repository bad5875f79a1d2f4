// The cursor shapes, set through the video BIOS cursor-type service.
#include "cursor.h"

#include "machine.h"

namespace {

void SetCursorType(uint16_t lines) {
  Registers registers;
  registers.ax = 0x0100;
  registers.cx = lines;
  VideoInterrupt(registers);
}

}  // namespace

void HideCursor() { SetCursorType(0x2607); }

void ShowCursor() { SetCursorType(0x0506); }
