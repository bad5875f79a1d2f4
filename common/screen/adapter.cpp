// The display adapter check: the display-combination service where the
// adapter has one (VGA, MCGA), else the EGA information service, else the
// initial video mode in the BIOS equipment word.
#include "adapter.h"

#include "machine.h"

namespace {

// AdapterKind for each active display code of the display-combination
// service; codes not listed count as a colour graphics adapter.
uint8_t KindOfDisplayCode(uint8_t code) {
  switch (code) {
    case 0x00:
      return 0;
    case 0x01:
      return 1;
    case 0x02:
      return 2;
    case 0x04:
      return 4;
    case 0x05:
      return 3;
    case 0x07:
      return 5;
    case 0x08:
      return 6;
    case 0x0B:
      return 7;
    case 0x0A:
    case 0x0C:
      return 8;
    default:
      return 2;
  }
}

}  // namespace

uint8_t DetectAdapter() {
  Registers registers;
  registers.ax = 0x1A00;
  VideoInterrupt(registers);
  if (registers.al() == 0x1A) return KindOfDisplayCode(registers.bl());

  registers = Registers{};
  registers.ax = 0x1200;
  registers.bx = 0x0010;
  VideoInterrupt(registers);
  if (registers.bx == 0x0010) {
    // No EGA: bits 4 and 5 of the equipment word give the initial video
    // mode, 3 being 80x25 on a monochrome adapter.
    Registers equipment;
    EquipmentInterrupt(equipment);
    return ((equipment.al() >> 4) & 3) == 3 ? 1 : 2;
  }

  registers = Registers{};
  registers.ax = 0x1200;
  registers.bx = 0x0010;
  VideoInterrupt(registers);
  return registers.bh() == 0 ? 4 : 3;
}

void ReportVgaColor() {
  if (DetectAdapter() != 6) return;
  PutString("VGA Color");
  PutChar(13);
  PutChar(10);
}
