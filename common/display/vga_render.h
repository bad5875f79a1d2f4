// Turns the adapter's state into the RGB picture a VGA monitor shows:
// text modes 720x400 with 9-dot character cells, mode 13h 320x200.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

// The text modes' picture: 80 cells of 9 dots across, 400 lines.
constexpr int kTextFrameWidth = 720;
constexpr int kTextFrameHeight = 400;
constexpr int kCellDots = 9;

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;   // width x height x 3
};

// `blink_on` is the phase of the blink signal: blinking characters and the
// cursor show while it is true.
void RenderFrame(const VideoState& video, bool blink_on, Frame& frame);

// Draws only the text cells listed (each as row * 80 + column) into a
// frame that holds the picture of a text screen of the same rows, font
// and colours: what a display needs when a few cells changed.
void RenderTextCells(const VideoState& video, bool blink_on, const std::vector<int>& cells, Frame& frame);

// A 6-bit DAC value scaled to 8 bits with rounding.
inline uint8_t Dac6To8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// Writes the frame as a PNG file; false with `error` set on failure.
bool WritePng(const Frame& frame, const char* path, std::string* error);
