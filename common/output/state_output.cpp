// What a run leaves for scripts and tests: the machine's state as JSON
// (--dump) and a picture of the screen (--snapshot); the tall picture
// (--tall-snapshot) has a file of its own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host.h"
#include "host_displays.h"
#include "output_file.h"
#include "png_writer.h"
#include "sauce.h"
#include "vga_render.h"

namespace {

void Hex(std::string& out, const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + count * 2);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
}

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

}  // namespace

void WriteDump(const std::string& path, int code) {
  const VideoState video = CurrentVideo();
  std::string json = "{\"exit\":" + std::to_string(code);
  json += ",\"time_ms\":" + std::to_string(HostClockMilliseconds());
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
    for (size_t r = 0; r < kept.rows; ++r) Hex(json, ScrollbackRow(r), kTextRowBytes);
    json += "\",\"font\":\"";
    for (int g = 0; g < 256; ++g) Hex(json, video.font + g * 32, static_cast<size_t>(video.char_height));
    json += "\"";
  }
  json += ",\"dac\":\"";
  Hex(json, video.dac, kPaletteBytes);
  json += "\",\"cursor\":{\"column\":" + std::to_string(video.cursor_column + 1) +
          ",\"row\":" + std::to_string(video.cursor_row + 1) +
          ",\"start\":" + std::to_string(video.cursor_start) +
          ",\"end\":" + std::to_string(video.cursor_end) +
          ",\"hidden\":" + ((video.cursor_start & 0x20) ? "true" : "false") + "}";
  json += ",\"keys_left\":" + std::to_string(ScriptKeysLeft());
  json += ",\"sauce\":" + SauceJson() + "}\n";
  OutputFile file;
  std::string error;
  if (file.Open(path, error)) {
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

std::function<void(int code)> RunOutputs(const OutputSettings& outputs) {
  return [snapshot = outputs.snapshot, tall = outputs.tall_snapshot, trim = outputs.tall_snapshot_trim,
          dump = outputs.dump](int code) {
    if (!snapshot.empty()) WriteSnapshot(snapshot);
    if (!tall.empty()) WriteTallSnapshot(tall, trim);
    if (!dump.empty()) WriteDump(dump, code);
  };
}
