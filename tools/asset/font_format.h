// Text fonts: a readable source of glyph blocks, each 16 rows of 8 pixels,
// applied over a base font of 256 glyphs of 16 bytes (bit 7 the leftmost
// pixel, top row first).
#pragma once

#include <string>
#include <vector>

#include "asset_io.h"

inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphCount = 256;
inline constexpr std::size_t kFontBytes = kGlyphRows * kGlyphCount;

// Fails unless the font is 4096 bytes; `file` names it in the message.
void CheckFontSize(const Bytes& font, const std::string& file);

// The base font with the glyphs of the source put in; `file` names the
// source in error messages.
Bytes ApplyGlyphs(const Bytes& base, const std::vector<std::string>& lines, const std::string& file);

// The source of the glyphs in which `font` differs from `base`.
std::string DescribeChangedGlyphs(const Bytes& base, const Bytes& font);
