// The palette fader.  Each step begins at a vertical retrace, moves every
// red, green and blue value of the 256 colour registers one unit towards
// its goal and writes the registers through the DAC ports.
#include "fader.h"

#include "machine.h"

uint8_t SavedPalette[768];
uint8_t WorkPalette[768];

namespace {

constexpr uint16_t DacReadIndex = 0x3C7;
constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t InputStatus = 0x3DA;
constexpr uint8_t VerticalRetrace = 0x08;
constexpr int FadeSteps = 75;

void ReadEntry(uint8_t index, uint8_t* entry) {
  PortWrite(DacReadIndex, index);
  entry[0] = PortRead(DacData);
  entry[1] = PortRead(DacData);
  entry[2] = PortRead(DacData);
}

void WriteEntry(uint8_t index, const uint8_t* entry) {
  PortWrite(DacWriteIndex, index);
  PortWrite(DacData, entry[0]);
  PortWrite(DacData, entry[1]);
  PortWrite(DacData, entry[2]);
}

}  // namespace

void WaitRetrace() {
  while (PortRead(InputStatus) & VerticalRetrace) {
  }
  while (!(PortRead(InputStatus) & VerticalRetrace)) {
  }
}

void FadeOut(uint16_t delay) {
  for (int i = 0; i < 256; ++i) ReadEntry(static_cast<uint8_t>(i), SavedPalette + 3 * i);
  for (int i = 0; i < 768; ++i) WorkPalette[i] = SavedPalette[i];
  for (int step = 1; step <= FadeSteps; ++step) {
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
  for (int step = 1; step <= FadeSteps; ++step) {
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
