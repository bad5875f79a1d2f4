// libpng writing to a stream, saying nothing itself: what stops it is kept
// for the one message the output gives.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct Frame;

struct PngStream {
  std::FILE* file = nullptr;
  std::string error;  // why libpng stopped, once it has
};

// A libpng write struct over `stream.file`; nullptr when memory runs out.
// libpng prints neither errors nor warnings: an error (a write that failed,
// with the system's reason) is left in `stream.error` and jumps back to
// png_jmpbuf's setjmp as usual, and warnings are dropped.
png_structp CreatePngWriter(PngStream& stream);

// A picture's text chunks: keyword and text, as UTF-8.
using PictureTexts = std::vector<std::pair<std::string, std::string>>;

// The text chunks of the pictures a run leaves: the record (SAUCE) of the
// file the program is showing as Title, Author and Description (its group
// and date), and the settings a render made the picture with
// (ZOVAR_RENDER_SETTINGS, set by ombrisk's render for its children).
PictureTexts RunPictureTexts();

// Sets `texts` as tEXt chunks of the picture, before png_write_info: each
// text in Latin-1, what it cannot hold and control characters written as
// "?".  Call within the writer's setjmp.
void SetPictureTexts(png_structp png, png_infop info, const PictureTexts& texts);

// WritePng with text chunks.
bool WritePng(const Frame& frame, const std::string& path, const PictureTexts& texts, std::string& error);
