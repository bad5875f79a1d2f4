// The BIOS's own data and services beside video and keyboard: the BIOS
// data area, the interrupt vectors and the equipment list.
#include "pc.h"

using namespace pc;

uint8_t* BiosDataArea() { return machine->bios_data; }

InterruptHandler GetInterruptVector(uint8_t number) { return machine->vectors[number]; }
void SetInterruptVector(uint8_t number, InterruptHandler handler) { machine->vectors[number] = handler; }

void EquipmentInterrupt(Registers& r) {
  r.ax = static_cast<uint16_t>(machine->bios_data[kBiosEquipmentWord + 1] << 8 |
                               machine->bios_data[kBiosEquipmentWord]);
}
