// What a run leaves for scripts and tests: the machine's state as JSON
// (--dump) and a picture of the screen (--snapshot); the tall picture
// (--tall-snapshot) has a file of its own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host.h"
#include "host_displays.h"
#include "output_file.h"
#include "png_writer.h"
#include "sauce.h"
#include "vga_render.h"

namespace {

// `text` as a JSON string.
void JsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The SAUCE record of the file the program has open, as the dump's
// "sauce" object, or "null".
std::string SauceJson() {
  Sauce sauce;
  const std::string viewed = HostFileBeingRead();
  if (viewed.empty() || !ReadSauceFile(viewed, sauce)) return "null";
  std::string json = "{\"title\":";
  JsonString(json, sauce.title);
  json += ",\"author\":";
  JsonString(json, sauce.author);
  json += ",\"group\":";
  JsonString(json, sauce.group);
  json += ",\"date\":";
  if (sauce.date.empty()) {
    json += "null";
  } else {
    JsonString(json, sauce.date);
  }
  json += ",\"file_size\":" + std::to_string(sauce.file_size);
  json += std::string(",\"file_size_sound\":") + (sauce.file_size_sound ? "true" : "false");
  json += ",\"data_type\":" + std::to_string(sauce.data_type);
  json += ",\"file_type\":" + std::to_string(sauce.file_type);
  json += ",\"info\":[";
  for (int i = 0; i < 4; ++i) json += (i ? "," : "") + std::to_string(sauce.info[i]);
  json += "],\"flags\":" + std::to_string(sauce.flags);
  json += ",\"font\":";
  JsonString(json, sauce.font);
  json += ",\"comments\":[";
  for (size_t i = 0; i < sauce.comments.size(); ++i) {
    if (i) json += ',';
    JsonString(json, sauce.comments[i]);
  }
  return json + "]}";
}

// The dump's text, written to its file as it is made: the kept rows alone
// can be a few hundred megabytes of hexadecimal, which is never held whole.
class DumpWriter {
 public:
  explicit DumpWriter(std::FILE* stream) : stream_(stream) {}

  void Text(const std::string& text) {
    for (const char c : text) {
      if (used_ == sizeof buffer_) Flush();
      buffer_[used_++] = c;
    }
  }

  void Hex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
      if (used_ + 2 > sizeof buffer_) Flush();
      buffer_[used_++] = kDigits[bytes[i] >> 4];
      buffer_[used_++] = kDigits[bytes[i] & 15];
    }
  }

  // Writes what is left; false with `error` set when any of the dump
  // failed to reach the stream.
  bool Finish(std::string& error) {
    Flush();
    if (failed_) error = std::strerror(error_number_);
    return !failed_;
  }

 private:
  void Flush() {
    if (!failed_ && used_ > 0 && std::fwrite(buffer_, 1, used_, stream_) != used_) {
      failed_ = true;
      error_number_ = errno;
    }
    used_ = 0;
  }

  std::FILE* stream_;
  char buffer_[64 * 1024];
  size_t used_ = 0;
  bool failed_ = false;
  int error_number_ = 0;
};

void WriteDumpText(DumpWriter& out, int code, int64_t time_ms) {
  const VideoState video = CurrentVideo();
  out.Text("{\"exit\":" + std::to_string(code));
  out.Text(",\"time_ms\":" + std::to_string(time_ms));
  out.Text(",\"mode\":" + std::to_string(video.mode == kGraphicsMode ? 19 : 3));
  if (video.mode == kGraphicsMode) {
    out.Text(",\"pixels\":\"");
    out.Hex(video.pixels, kGraphicsBytes);
    out.Text("\"");
  } else {
    out.Text(",\"rows\":" + std::to_string(video.rows));
    out.Text(",\"text\":\"");
    out.Hex(video.text, static_cast<size_t>(video.rows) * kTextRowBytes);
    out.Text("\",\"scrollback\":\"");
    const ScrollbackState kept = CurrentScrollback();
    for (size_t r = 0; r < kept.rows; ++r) out.Hex(ScrollbackRow(r), kTextRowBytes);
    out.Text("\",\"font\":\"");
    for (int g = 0; g < 256; ++g) out.Hex(video.font + g * 32, static_cast<size_t>(video.char_height));
    out.Text("\"");
  }
  out.Text(",\"dac\":\"");
  out.Hex(video.dac, kPaletteBytes);
  out.Text("\",\"cursor\":{\"column\":" + std::to_string(video.cursor_column + 1) + ",\"row\":" +
           std::to_string(video.cursor_row + 1) + ",\"start\":" + std::to_string(video.cursor_start) +
           ",\"end\":" + std::to_string(video.cursor_end) +
           ",\"hidden\":" + ((video.cursor_start & 0x20) ? "true" : "false") + "}");
  out.Text(",\"keys_left\":" + std::to_string(ScriptKeysLeft()));
  out.Text(",\"sauce\":" + SauceJson() + "}\n");
}

}  // namespace

void WriteDump(const std::string& path, int code) {
  // The clock as the run ended, before the file takes any time.
  const int64_t time_ms = HostClockMilliseconds();
  OutputFile file;
  std::string error;
  if (file.Open(path, error)) {
    // The writer's buffer is too large for the stack of every thread.
    auto out = std::make_unique<DumpWriter>(file.Stream());
    WriteDumpText(*out, code, time_ms);
    if (out->Finish(error) && file.Commit(error)) return;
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

std::function<void(int code)> RunOutputs(const OutputSettings& outputs) {
  return [snapshot = outputs.snapshot, tall = outputs.tall_snapshot, trim = outputs.tall_snapshot_trim,
          dump = outputs.dump](int code) {
    if (!snapshot.empty()) WriteSnapshot(snapshot);
    if (!tall.empty()) WriteTallSnapshot(tall, trim);
    if (!dump.empty()) WriteDump(dump, code);
  };
}
