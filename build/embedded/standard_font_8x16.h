/*
 * Declares a byte array that sizeof cannot measure here, hence the size constant.
 */
#pragma once
#include <cstddef>
extern const unsigned char standard_font_8x16[];
extern const std::size_t standard_font_8x16_size;
