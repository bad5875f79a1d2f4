// ZSoft PCX pictures in their 256-colour form: a 128-byte header, run-length
// encoded lines of one 8-bit plane, then the marker 12 and a palette of 256
// entries of red, green and blue.
#pragma once

#include <cstddef>

#include "indexed_image.h"

inline constexpr std::size_t kPcxHeaderBytes = 128;
inline constexpr std::size_t kPcxPaletteBytes = 769;  // marker and 768 bytes

// Encodes the picture.  With an exact size other than 0 the file is padded
// to that size (literal bytes rewritten as runs of one, then runs split);
// it fails if the plain encoding is larger or padding cannot reach it.
// `file` names the picture in error messages.
Bytes EncodePcx(const IndexedImage& image, std::size_t exact_size, const std::string& file);

// Decodes a 256-colour, one-plane, 8-bit PCX file.
IndexedImage DecodePcx(const Bytes& pcx, const std::string& file);
