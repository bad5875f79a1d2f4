/*
 * Declares a byte array without its length, which the size constant supplies.
 */
#pragma once
#include <cstddef>
extern const unsigned char rom_font_8x8[];
extern const std::size_t rom_font_8x8_size;
