// The display adapter check.
#pragma once

#include <cstdint>

// The kind of adapter and display (AdapterKind): 0 none, 1 monochrome
// display adapter, 2 colour graphics adapter (and any unknown display),
// 3 EGA monochrome, 4 EGA colour, 5 VGA monochrome, 6 VGA colour,
// 7 MCGA monochrome, 8 MCGA colour.
uint8_t DetectAdapter();

// Writes "VGA Color" and a line end when the adapter is a colour VGA;
// writes nothing otherwise.
void ReportVgaColor();
