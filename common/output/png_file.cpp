// The PNG output of a rendered frame, through libpng: what --snapshot
// and the window's screenshots write.  Kept apart from the renderer so
// that a display without libpng (the web page) can draw frames all the
// same.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"
#include "output_file.h"
#include "png_writer.h"
#include "sauce.h"
#include "vga_render.h"

namespace {

// Turns a frame of packed RGB bytes into a PNG through libpng, into a stream the caller holds or
// into a named file by way of OutputFile. Errors travel through a PngStream: the write callbacks
// leave the system's reason in it, KeepError adds libpng's message only when none is there, and
// the jump lands at the setjmp in WritePngTo, which returns the text to the caller. With a path,
// Commit is reached only once the whole picture is encoded, so a picture that failed midway does
// not replace the target.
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

// libpng requires that its error handler does not return, hence the jump. A reason that WriteData
// or FlushData has stored says more than their "the write failed" and is kept.
[[noreturn]] void KeepError(png_structp png, png_const_charp message) {
  auto* stream = static_cast<PngStream*>(png_get_error_ptr(png));
  if (stream->error.empty()) stream->error = message;
  png_longjmp(png, 1);
}

void DropWarning(png_structp, png_const_charp) {}

// UTF-8 as Latin-1, the one character set of tEXt: characters it lacks,
// control characters and broken sequences become "?".
std::string Latin1(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c = 0;
    size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
      // "é" arrives as C3 A9: 3 << 6 gives 0xC0, and with 0x29 that makes 0xE9, its one Latin-1
      // byte.
      c = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      length = 2;
    } else {
      // 0xFFFD is above 0xFF and so comes out as "?". Skipping the continuation bytes gives one
      // "?" for a whole character: the euro sign, E2 82 AC, has length 3.
      c = 0xFFFD;
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
        ++length;
    }
    out += (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFF) ? '?' : static_cast<char>(c);
    i += length;
  }
  return out;
}

bool WritePngTo(const Frame& frame, std::FILE* file, const PictureTexts& texts, std::string& error);

}  // namespace

PictureTexts RunPictureTexts() {
  PictureTexts texts;
  Sauce sauce;
  const std::string viewed = HostFileBeingRead();
  if (!viewed.empty() && ReadSauceFile(viewed, sauce)) {
    if (!sauce.title.empty()) texts.emplace_back("Title", sauce.title);
    if (!sauce.author.empty()) texts.emplace_back("Author", sauce.author);
    // Group and date join as "group, date"; either one alone stands without the comma.
    std::string description = sauce.group;
    if (!sauce.date.empty()) description += (description.empty() ? "" : ", ") + sauce.date;
    if (!description.empty()) texts.emplace_back("Description", description);
  }
  if (const char* settings = std::getenv("ZOVAR_RENDER_SETTINGS"); settings && *settings) {
    texts.emplace_back("Render settings", settings);
  }
  return texts;
}

void SetPictureTexts(png_structp png, png_infop info, const PictureTexts& texts) {
  if (texts.empty()) return;
  std::vector<std::string> keys;
  std::vector<std::string> values;
  for (const auto& [key, text] : texts) {
    keys.push_back(Latin1(key));
    values.push_back(Latin1(text));
  }
  std::vector<png_text> chunks(texts.size());
  // The pointers are taken only after both vectors are complete, since a push_back that moves the
  // strings would leave them dangling.
  for (size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = keys[i].data();
    chunks[i].text = values[i].data();
    chunks[i].text_length = values[i].size();
  }
  png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
}

// `stream` is handed over twice, for errors and for output, and must outlive the write struct.
png_structp CreatePngWriter(PngStream& stream) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream, KeepError, DropWarning);
  if (png) png_set_write_fn(png, &stream, WriteData, FlushData);
  return png;
}

bool WritePng(const Frame& frame, std::FILE* file, std::string& error) {
  return WritePngTo(frame, file, PictureTexts(), error);
}

namespace {

bool WritePngTo(const Frame& frame, std::FILE* file, const PictureTexts& texts, std::string& error) {
  // The rows are read straight from this buffer, so its size must match exactly: 320x200 needs
  // 192000 bytes.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<size_t>(frame.width) * frame.height * 3) {
    error = "the frame is empty";
    return false;
  }
  PngStream stream;
  stream.file = file;
  png_structp png = CreatePngWriter(stream);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Reached when either struct is missing; the destroy call accepts a null write struct.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  // `png` and `info` are set before this point and not changed after it, so they still hold their
  // values when an error jumps back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = stream.error;
    return false;
  }
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  SetPictureTexts(png, info, texts);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png, frame.rgb.data() + static_cast<size_t>(y) * frame.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const Frame& frame, const std::string& path, std::string& error) {
  return WritePng(frame, path, PictureTexts(), error);
}

bool WritePng(const Frame& frame, const std::string& path, const PictureTexts& texts, std::string& error) {
  OutputFile file;
  return file.Open(path, error) && WritePngTo(frame, file.Stream(), texts, error) && file.Commit(error);
}
