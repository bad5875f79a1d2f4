// What a run leaves for scripts and tests: the machine's state as JSON
// (--dump) and a picture of the screen (--snapshot); the tall picture
// (--tall-snapshot) has a file of its own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host_displays.h"
#include "output_file.h"
#include "png_writer.h"
#include "vga_render.h"

namespace {

// Appends two lower-case digits a byte, high half first, so 0x1F becomes 1f. Nothing separates the
// bytes; a reader finds them by position.
void Hex(std::string& out, const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + count * 2);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
}

}  // namespace

// Builds the whole text in memory before the file is opened. A failure is only reported on
// standard error, and the caller is not told of it.
void WriteDump(const std::string& path, int code) {
  const VideoState video = CurrentVideo();
  std::string json = "{\"exit\":" + std::to_string(code);
  json += ",\"time_ms\":" + std::to_string(HostClockMilliseconds());
  // 19 is mode 13h in decimal. Any text mode is given as 3, and the rows field tells a 25-row
  // screen from a 50-row one.
  json += ",\"mode\":" + std::to_string(video.mode == kGraphicsMode ? 19 : 3);
  if (video.mode == kGraphicsMode) {
    json += ",\"pixels\":\"";
    Hex(json, video.pixels, kGraphicsBytes);
    json += "\"";
  } else {
    json += ",\"rows\":" + std::to_string(video.rows);
    json += ",\"text\":\"";
    Hex(json, video.text, static_cast<size_t>(video.rows) * kTextRowBytes);
    json += "\",\"scrollback\":\"";
    const ScrollbackState kept = CurrentScrollback();
    // The rows run together from the oldest, each of the same length. With none kept the string is
    // empty, but the field is still there.
    for (size_t r = 0; r < kept.rows; ++r) Hex(json, ScrollbackRow(r), kTextRowBytes);
    json += "\",\"font\":\"";
    // Glyphs lie 32 bytes apart, but only the lines in use are written. At a height of 8, glyph 65
    // starts at digit 65 * 8 * 2 = 1040 of the string.
    for (int g = 0; g < 256; ++g) Hex(json, video.font + g * 32, static_cast<size_t>(video.char_height));
    json += "\"";
  }
  json += ",\"dac\":\"";
  Hex(json, video.dac, kPaletteBytes);
  // Column and row count from 1 here and from 0 in the video state. Bit 0x20 of the start line
  // hides the cursor; it also stays in the start number written.
  json += "\",\"cursor\":{\"column\":" + std::to_string(video.cursor_column + 1) +
          ",\"row\":" + std::to_string(video.cursor_row + 1) +
          ",\"start\":" + std::to_string(video.cursor_start) +
          ",\"end\":" + std::to_string(video.cursor_end) +
          ",\"hidden\":" + ((video.cursor_start & 0x20) ? "true" : "false") + "}";
  json += ",\"keys_left\":" + std::to_string(ScriptKeysLeft()) + "}\n";
  OutputFile file;
  std::string error;
  if (file.Open(path, error)) {
    // Only a successful commit returns. A failed open, a short write and a failed commit all reach
    // the message below, each with its own reason in error.
    if (std::fwrite(json.data(), 1, json.size(), file.Stream()) != json.size()) {
      error = std::strerror(errno);
    } else if (file.Commit(error)) {
      return;
    }
  }
  std::fprintf(stderr, "%s: cannot write the dump %s: %s\n", ProgramName().c_str(),
               QuoteForMessage(path).c_str(), error.c_str());
}

void WriteSnapshot(const std::string& path) {
  Frame frame;
  RenderFrame(CurrentVideo(), true, frame);
  std::string error;
  if (!WritePng(frame, path, RunPictureTexts(), error)) {
    std::fprintf(stderr, "%s: cannot write the snapshot %s: %s\n", ProgramName().c_str(),
                 QuoteForMessage(path).c_str(), error.c_str());
  }
}

// The returned function holds copies of the settings, so it may outlive them. It reads the
// machine's state when called, skips an output whose path is empty, and passes the exit code to
// the dump alone.
std::function<void(int code)> RunOutputs(const OutputSettings& outputs) {
  return [snapshot = outputs.snapshot, tall = outputs.tall_snapshot, trim = outputs.tall_snapshot_trim,
          dump = outputs.dump](int code) {
    if (!snapshot.empty()) WriteSnapshot(snapshot);
    if (!tall.empty()) WriteTallSnapshot(tall, trim);
    if (!dump.empty()) WriteDump(dump, code);
  };
}
