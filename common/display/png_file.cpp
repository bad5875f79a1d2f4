// The PNG output of a rendered frame, through libpng: what --snapshot
// and the window's screenshots write.  Kept apart from the renderer so
// that a display without libpng (the web page) can draw frames all the
// same.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "output_file.h"
#include "png_writer.h"
#include "vga_render.h"

namespace {

// Encodes an RGB frame as a PNG row by row, with one PngStream serving libpng as both output and
// error state. A failed write stores the system's reason there and raises png_error, which ends in
// KeepError and jumps back to the setjmp in WritePng. That frees the structs and hands the reason
// to the caller.
void WriteData(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, stream->file) != length) {
    stream->error = std::strerror(errno);
    png_error(png, "the write failed");
  }
}

void FlushData(png_structp png) {
  auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  if (std::fflush(stream->file) != 0) {
    stream->error = std::strerror(errno);
    png_error(png, "the write failed");
  }
}

[[noreturn]] void KeepError(png_structp png, png_const_charp message) {
  auto* stream = static_cast<PngStream*>(png_get_error_ptr(png));
  // A reason already stored by a write callback says more than libpng's message, so it stays.
  if (stream->error.empty()) stream->error = message;
  png_longjmp(png, 1);
}

void DropWarning(png_structp, png_const_charp) {}

}  // namespace

png_structp CreatePngWriter(PngStream& stream) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream, KeepError, DropWarning);
  // libpng keeps the pointer, so the stream must outlive the write struct.
  if (png) png_set_write_fn(png, &stream, WriteData, FlushData);
  return png;
}

bool WritePng(const Frame& frame, std::FILE* file, std::string& error) {
  // The row pointers below rely on this size: 320x200 needs exactly 192000 bytes.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<size_t>(frame.width) * frame.height * 3) {
    error = "the frame is empty";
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
  // Errors in the calls below land here, so this must come before them; png and info are not
  // changed afterwards and keep their values across the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = stream.error;
    return false;
  }
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png, frame.rgb.data() + static_cast<size_t>(y) * frame.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const Frame& frame, const std::string& path, std::string& error) {
  OutputFile file;
  // The first step that fails stops the chain and leaves its reason in error; Commit runs only
  // after the whole picture is written.
  return file.Open(path, error) && WritePng(frame, file.Stream(), error) && file.Commit(error);
}
