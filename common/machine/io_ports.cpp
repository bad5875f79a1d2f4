// The I/O ports programs use, each handed to the device behind it: the
// DAC, the input status register and the timer's control port.
#include "pc.h"

using namespace pc;

uint8_t PortRead(uint16_t port) {
  switch (port) {
    case kDacWriteIndexPort:
    case kDacDataPort:
      return DacPortRead(port);
    case kInputStatusPort:
      return InputStatusRead();
    case kTimerControlPort:
      DelayUnitReads(1);
      return 0;
    default:
      return 0xFF;
  }
}

void PortReadRepeated(uint16_t port, uint32_t count) {
  if (port == kTimerControlPort) {
    DelayUnitReads(count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) PortRead(port);
}

void PortWrite(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacReadIndexPort:
    case kDacWriteIndexPort:
    case kDacDataPort:
      DacPortWrite(port, value);
      break;
    default:
      break;  // timer, speaker and other ports: no effect here
  }
}
