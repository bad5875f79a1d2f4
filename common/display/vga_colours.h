// The colours the adapter sends to the monitor and the blink it applies:
// a DAC entry in 8-bit components, the 16 attribute colours through the
// attribute controller's palette, and the attribute's blink bit.  Every
// picture made of the video state (the renderer's frame, the terminal's
// cells, the recording's palette) takes them from here.
#pragma once

#include <cstdint>

#include "host.h"
#include "pc_constants.h"

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A 6-bit DAC value scaled to 8 bits with rounding.
inline uint8_t Dac6To8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// DAC entry `entry` (0-255) of `dac` (768 six-bit values; the two bits
// above them are ignored, as the DAC ignores them).
inline Rgb DacColour(const uint8_t* dac, int entry) {
  const uint8_t* c = dac + entry * 3;
  return Rgb{Dac6To8(c[0] & 0x3F), Dac6To8(c[1] & 0x3F), Dac6To8(c[2] & 0x3F)};
}

// The colour each attribute colour 0-15 shows: its attribute controller
// register names the DAC entry (of the first 64).
inline void AttributeColours(const VideoState& video, Rgb colours[16]) {
  for (int i = 0; i < 16; ++i) colours[i] = DacColour(video.dac, video.attribute_palette[i] & 0x3F);
}

// True for an attribute whose character blinks.
inline bool Blinks(uint8_t attribute) { return (attribute & kBlinkBit) != 0; }
// True when a character of this attribute is hidden (shows its background
// alone) in the blink phase `blink_on`.
inline bool BlinkHides(uint8_t attribute, bool blink_on) { return Blinks(attribute) && !blink_on; }
