// libpng reports faults by jumping back to the setjmp of the reading or
// writing function.  Those functions keep only plain values in their own
// frame, so the jump skips nothing that needs destroying.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "indexed_image.h"

namespace {

// State shared between the reader or writer, the libpng callbacks and the public functions below.
// The public functions own the file and the libpng structures, and release them after a jump as
// well as after a normal return.
struct PngJob {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Stays empty when libpng's structures could not be created; the public functions then fall back
  // to a general text.
  char message[256] = {};
};

// libpng forbids an error handler to return, hence the jump. The text is copied first, cut to 255
// characters if longer, because it may not outlive the jump.
void OnPngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

// Being empty, it keeps warnings off stderr, and they do not fail the job.
void OnPngWarning(png_structp, png_const_charp) {}

// Fills the image; on failure leaves a message in the job and returns false.
bool ReadInto(PngJob* job, IndexedImage* image, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_init_io(job->png, job->file);
  png_read_info(job->png, job->info);
  if (png_get_color_type(job->png, job->info) != PNG_COLOR_TYPE_PALETTE) {
    std::snprintf(job->message, sizeof job->message,
                  "is not a palette (indexed colour) PNG; save it with an 8-bit palette");
    return false;
  }
  if (png_get_image_width(job->png, job->info) > 0xFFFF ||
      png_get_image_height(job->png, job->info) > 0xFFFF) {
    std::snprintf(job->message, sizeof job->message, "is larger than a PCX picture can be (65535 x 65535)");
    return false;
  }
  // Unpacks 1, 2 and 4-bit pixels to one index per byte, the layout the row pointers below assume.
  if (png_get_bit_depth(job->png, job->info) < 8) png_set_packing(job->png);
  png_read_update_info(job->png, job->info);
  image->width = static_cast<int>(png_get_image_width(job->png, job->info));
  image->height = static_cast<int>(png_get_image_height(job->png, job->info));
  png_colorp entries = nullptr;
  int count = 0;
  png_get_PLTE(job->png, job->info, &entries, &count);
  // The palette is 768 bytes whatever the PNG holds: 16 entries fill bytes 0 to 47 and the rest
  // stays black.
  image->palette.assign(768, 0);
  for (int i = 0; i < count && i < 256; ++i) {
    image->palette[3 * i] = entries[i].red;
    image->palette[3 * i + 1] = entries[i].green;
    image->palette[3 * i + 2] = entries[i].blue;
  }
  // Widened before multiplying, as 65535 x 65535 does not fit a 32-bit int.
  image->pixels.assign(static_cast<std::size_t>(image->width) * image->height, 0);
  rows->resize(image->height);
  // Rows point straight into the pixels, so that buffer must not be resized until the read is
  // over. At width 320, row 2 starts at byte 640.
  for (int y = 0; y < image->height; ++y)
    (*rows)[y] = image->pixels.data() + static_cast<std::size_t>(y) * image->width;
  png_read_image(job->png, rows->data());
  png_read_end(job->png, nullptr);
  return true;
}

// Expects 768 palette bytes and width x height pixels in the image. Returns false once libpng has
// reported a fault, with its text in the job.
bool WriteFrom(PngJob* job, const IndexedImage* image, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_init_io(job->png, job->file);
  png_set_IHDR(job->png, job->info, image->width, image->height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i].red = image->palette[3 * i];
    entries[i].green = image->palette[3 * i + 1];
    entries[i].blue = image->palette[3 * i + 2];
  }
  png_set_PLTE(job->png, job->info, entries, 256);
  png_write_info(job->png, job->info);
  rows->resize(image->height);
  // The cast is there because libpng takes non-const row pointers even for writing.
  for (int y = 0; y < image->height; ++y) {
    (*rows)[y] = const_cast<png_bytep>(image->pixels.data()) + static_cast<std::size_t>(y) * image->width;
  }
  png_write_image(job->png, rows->data());
  png_write_end(job->png, nullptr);
  return true;
}

}  // namespace

IndexedImage ReadIndexedPng(const std::string& path) {
  PngJob job;
  job.file = std::fopen(path.c_str(), "rb");
  if (job.file == nullptr) Fail(path, "cannot be read");
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  if (job.png != nullptr) job.info = png_create_info_struct(job.png);
  IndexedImage image;
  std::vector<png_bytep> rows;
  const bool read = job.info != nullptr && ReadInto(&job, &image, &rows);
  // Cleaning up comes before the failure report, since Fail does not come back here.
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  std::fclose(job.file);
  if (!read) Fail(path, job.message[0] ? job.message : "cannot be read as PNG");
  return image;
}

void WriteIndexedPng(const std::string& path, const IndexedImage& image) {
  // Writing goes to a side file that is renamed at the end, so a failed write leaves an existing
  // picture at the path as it was.
  const std::string temporary = path + ".part";
  PngJob job;
  job.file = std::fopen(temporary.c_str(), "wb");
  if (job.file == nullptr) Fail(path, "cannot be written");
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  if (job.png != nullptr) job.info = png_create_info_struct(job.png);
  std::vector<png_bytep> rows;
  bool written = job.info != nullptr && WriteFrom(&job, &image, &rows);
  png_destroy_write_struct(&job.png, &job.info);
  // fclose stands first so that it runs even after a failed write; its result counts because
  // buffered data may only reach the disk then.
  written = std::fclose(job.file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    Fail(path, job.message[0] ? job.message : "cannot be written");
  }
}
