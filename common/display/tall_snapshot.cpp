// --tall-snapshot: the rows the scrollback kept and the screen below them
// as one picture, each row drawn as the renderer draws a row of the screen.
//
// A long piece of art keeps tens of thousands of rows, a picture of
// hundreds of megabytes as RGB: the picture is written as an indexed PNG
// (the 16 attribute colours) scan line by scan line as the rows are drawn,
// with the fastest compression, so that it never lies whole in memory.
#include <cstdio>
#include <string>
#include <vector>

#include "host_displays.h"
#include "output_file.h"
#include "png_writer.h"
#include "vga_render.h"

namespace {

constexpr int kWidth = 720;
constexpr int kScreenLines = 400;

// Writes the picture to `file`; false with `error` set on failure.
bool WriteTallPng(FILE* file, const VideoState& video, std::string& error) {
  const ScrollbackState kept = CurrentScrollback();
  const int cell_height = TextCellHeight(video);
  const int rows = TextRowsShown(video);
  // Lines below the screen's rows (none in the modes the BIOS sets) are
  // black, as on the screen: a seventeenth colour then.
  const int black_lines = kScreenLines - rows * cell_height;
  const uint64_t height = static_cast<uint64_t>(kept.rows) * cell_height + kScreenLines;
  if (height > PNG_UINT_31_MAX) {
    error = "the picture would be too tall for a PNG";
    return false;
  }

  PngStream stream;
  stream.file = file;
  png_structp png = CreatePngWriter(stream);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<uint8_t> line(kWidth);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = stream.error;
    return false;
  }
  // libpng refuses pictures taller than a million lines unless told.
  png_set_user_limits(png, kWidth, PNG_UINT_31_MAX);
  png_set_compression_level(png, 1);
  // Art repeats along its lines: no filter compresses it about as well as
  // the adaptive ones and costs nothing.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, kWidth, static_cast<png_uint_32>(height), black_lines > 0 ? 8 : 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  uint8_t colours[16][3];
  TextPalette(video, colours);
  png_color palette[17] = {};
  for (int i = 0; i < 16; ++i) palette[i] = png_color{colours[i][0], colours[i][1], colours[i][2]};
  png_set_PLTE(png, info, palette, black_lines > 0 ? 17 : 16);
  png_write_info(png, info);
  // A byte a dot, which libpng packs into four bits.
  png_set_packing(png);

  // The kept rows: the cursor never stands on them.
  for (size_t r = 0; r < kept.rows; ++r) {
    const uint8_t* cells = ScrollbackRow(r);
    for (int l = 0; l < cell_height; ++l) {
      RenderTextLineIndexed(video, cells, l, true, -1, line.data());
      png_write_row(png, line.data());
    }
  }
  // The screen, as --snapshot shows it.
  for (int r = 0; r < rows; ++r) {
    const uint8_t* cells = video.text + static_cast<size_t>(r) * kTextRowBytes;
    for (int l = 0; l < cell_height; ++l) {
      RenderTextLineIndexed(video, cells, l, true, CursorColumnOnLine(video, true, r, l), line.data());
      png_write_row(png, line.data());
    }
  }
  std::fill(line.begin(), line.end(), uint8_t{16});
  for (int l = 0; l < black_lines; ++l) png_write_row(png, line.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WriteTallSnapshot(const std::string& path) {
  const VideoState video = CurrentVideo();
  // Nothing is kept in the picture mode: the screen is the whole of it.
  if (video.mode == kGraphicsMode) {
    WriteSnapshot(path);
    return;
  }
  std::string error;
  OutputFile file;
  if (!file.Open(path, error) || !WriteTallPng(file.Stream(), video, error) || !file.Commit(error)) {
    std::fprintf(stderr, "%s: cannot write the tall snapshot %s: %s\n", ProgramName().c_str(),
                 QuoteForMessage(path).c_str(), error.c_str());
  }
}
