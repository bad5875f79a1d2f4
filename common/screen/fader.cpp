// The palette fader.  Each step begins at a vertical retrace, moves every
// red, green and blue value of the 256 colour registers one unit towards
// its goal and writes the registers through the DAC ports.
#include "fader.h"

#include "machine.h"

uint8_t SavedPalette[kPaletteBytes];
uint8_t WorkPalette[kPaletteBytes];

namespace {

constexpr int kFadeSteps = 75;

void ReadEntry(uint8_t index, uint8_t* entry) {
  PortWrite(kDacReadIndexPort, index);
  entry[0] = PortRead(kDacDataPort);
  entry[1] = PortRead(kDacDataPort);
  entry[2] = PortRead(kDacDataPort);
}

void WriteEntry(uint8_t index, const uint8_t* entry) {
  PortWrite(kDacWriteIndexPort, index);
  PortWrite(kDacDataPort, entry[0]);
  PortWrite(kDacDataPort, entry[1]);
  PortWrite(kDacDataPort, entry[2]);
}

}  // namespace

void WaitRetrace() {
  while (PortRead(kInputStatusPort) & kVerticalRetraceBit) {
  }
  while (!(PortRead(kInputStatusPort) & kVerticalRetraceBit)) {
  }
}

void FadeOut(uint16_t delay) {
  for (int i = 0; i < 256; ++i) ReadEntry(static_cast<uint8_t>(i), SavedPalette + 3 * i);
  for (int i = 0; i < kPaletteBytes; ++i) WorkPalette[i] = SavedPalette[i];
  for (int step = 1; step <= kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i < 256; ++i) {
      uint8_t* entry = WorkPalette + 3 * i;
      for (int c = 0; c < 3; ++c)
        if (entry[c] > 0) --entry[c];
      WriteEntry(static_cast<uint8_t>(i), entry);
    }
    Pause(delay);
  }
}

void FadeIn(uint16_t delay) {
  for (int step = 1; step <= kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i < 256; ++i) {
      uint8_t* entry = WorkPalette + 3 * i;
      const uint8_t* goal = SavedPalette + 3 * i;
      for (int c = 0; c < 3; ++c)
        if (entry[c] < goal[c]) ++entry[c];
      WriteEntry(static_cast<uint8_t>(i), entry);
    }
    Pause(delay);
  }
  for (int i = 0; i < 256; ++i) WriteEntry(static_cast<uint8_t>(i), SavedPalette + 3 * i);
}
