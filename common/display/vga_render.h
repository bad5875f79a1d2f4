// Turns the adapter's state into the RGB picture a VGA monitor shows:
// text modes 720x400 with 9-dot character cells, mode 13h 320x200.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "vga_colours.h"

// The text modes' picture: 80 cells of 9 dots across, 400 lines.
constexpr int kTextFrameWidth = 720;
constexpr int kTextFrameHeight = 400;
constexpr int kCellDots = 9;

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

// `blink_on` is the phase of the blink signal: blinking characters and the
// cursor show while it is true.
void RenderFrame(const VideoState& video, bool blink_on, Frame& frame);

// Draws only the text cells listed (each as row * 80 + column) into a
// frame that holds the picture of a text screen of the same rows, font
// and colours: what a display needs when a few cells changed.
void RenderTextCells(const VideoState& video, bool blink_on, const std::vector<int>& cells, Frame& frame);

// The text modes' rows as the renderer draws them.  A row of 80 cells is
// 720 dots wide and TextCellHeight scan lines high (16, or 8 with the 8x8
// font); TextRowsShown of the rows fit the 400 lines.
int TextCellHeight(const VideoState& video);
int TextRowsShown(const VideoState& video);
// Scan line `line` of a row of 80 cells (`cells`, 160 bytes, from the
// screen or elsewhere) in the font of `video`, by the renderer's rules for
// a cell's line: 720 dots, each the number (0-15) of the attribute colour
// it shows, whose colours TextPalette gives.  The cell in `cursor_column`
// (-1: none) shows the cursor.
void RenderTextLineIndexed(const VideoState& video, const uint8_t* cells, int line, bool blink_on,
                           int cursor_column, uint8_t* out);
// The colour of each attribute colour 0-15, through the attribute
// controller's palette and the DAC, in 8-bit components.
void TextPalette(const VideoState& video, uint8_t rgb[16][3]);
// The column whose cell shows the cursor on scan line `line` of screen
// row `row`, or -1, as RenderFrame draws it.
int CursorColumnOnLine(const VideoState& video, bool blink_on, int row, int line);

// Writes the frame as a PNG file, whole or not at all (output_file.h);
// false with `error` set on failure.
bool WritePng(const Frame& frame, const std::string& path, std::string& error);
// Writes the frame as a PNG picture to `file`; false with `error` set on
// failure.
bool WritePng(const Frame& frame, std::FILE* file, std::string& error);
