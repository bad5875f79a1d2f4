// A picture of palette indexes, one byte per pixel, with its palette of
// 256 entries of red, green and blue (8 bits each).
#pragma once

#include "asset_io.h"

struct IndexedImage {
  int width = 0;
  int height = 0;
  Bytes pixels;   // width x height indexes, top row first
  Bytes palette;  // 768 bytes; entries the source lacks are zero
};

// Reads a palette PNG (bit depths 1 to 8); fails for any other kind.
IndexedImage ReadIndexedPng(const std::string& path);

// Writes the picture as an 8-bit palette PNG with all 256 entries.
void WriteIndexedPng(const std::string& path, const IndexedImage& image);
