// The I/O ports programs use, each handed to the device behind it: the
// DAC, the input status register and the timer's control port.
#include "pc.h"

using namespace pc;

uint8_t PortRead(uint16_t port) {
  switch (port) {
    case 0x3C8:
    case 0x3C9:
      return DacPortRead(port);
    case 0x3DA:
      return InputStatusRead();
    case 0x43:
      DelayUnitRead();
      return 0;
    default:
      return 0xFF;
  }
}

void PortWrite(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
      DacPortWrite(port, value);
      break;
    default:
      break;  // timer, speaker and other ports: no effect here
  }
}
