// The tall picture behind --tall-snapshot: text rows drawn one below the
// other as one PNG, written scan line by scan line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host.h"

// The rows of a tall picture: `kept` rows from `kept_row` (index 0 the
// top one, each kTextRowBytes of cells), then the screen of `video`.
struct TallRows {
  size_t kept = 0;
  std::function<const uint8_t*(size_t index)> kept_row;
};

// The most bytes of lines (the packed dots, a filter byte a line) of a
// tall picture compressed whole in memory: with the compressed copy, about
// half of the hundred megabytes a render's job may take.
constexpr size_t kTallWholeBytes = size_t{24} << 20;

// Writes the rows to `file` as a PNG 720 dots wide, each row drawn as the
// renderer draws a row of the screen (the font and palette of `video`,
// blinking text shown, the cursor where the screen shows it), the screen's
// lines below its rows black.  With `trim` the picture ends with the last
// row that is not blank (see TallRowIsBlank), and has one row when all are.
// A picture of at most `whole_limit` bytes of lines is compressed whole in
// memory, a larger one as it is drawn (the same dots either way).  False
// with `error` set on failure.
bool WriteTallPicture(FILE* file, const VideoState& video, const TallRows& rows, bool trim,
                      std::string& error, size_t whole_limit = kTallWholeBytes);

// True when every dot of the row of cells would be black in the colours of
// `video`: each cell's background black where its glyph leaves a dot
// unlit, its foreground black where the glyph lights one (spaces, NULs and
// empty glyphs on black, or glyphs drawn in black).  The cursor does not
// count.
bool TallRowIsBlank(const VideoState& video, const uint8_t* cells);
