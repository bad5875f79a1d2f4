// libpng writing to a stream, saying nothing itself: what stops it is kept
// for the one message the output gives.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>

struct PngStream {
  std::FILE* file = nullptr;
  std::string error;  // why libpng stopped, once it has
};

// A libpng write struct over `stream.file`; nullptr when memory runs out.
// libpng prints neither errors nor warnings: an error (a write that failed,
// with the system's reason) is left in `stream.error` and jumps back to
// png_jmpbuf's setjmp as usual, and warnings are dropped.
png_structp CreatePngWriter(PngStream& stream);
