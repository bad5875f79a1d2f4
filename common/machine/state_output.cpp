// What a run leaves for scripts and tests: the machine's state as JSON
// (--dump) and a picture of the screen (--snapshot).
#include <cstdio>
#include <string>

#include "pc.h"
#include "vga_render.h"

namespace pc {
namespace {

// Writes the machine's final state out in two forms. WriteDump builds one JSON object in memory,
// with video memory, font and DAC as hexadecimal text from Hex, two lowercase digits to a byte,
// and then writes it in one go. WriteSnapshot renders the current video state into a frame and
// saves it as a PNG. Both only read the machine, apart from asking the clock for the time, and
// report a failed write on the error output without stopping the run.
void Hex(std::string& out, const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + count * 2);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
}

}  // namespace

void WriteDump(const std::string& path, int code) {
  Machine& m = *machine;
  std::string json = "{\"exit\":" + std::to_string(code);
  json += ",\"time_ms\":" + std::to_string(Now() / kNsPerMs);
  // Every mode other than the graphics one is reported as 3.
  json += ",\"mode\":" + std::to_string(m.mode == kGraphicsMode ? 19 : 3);
  if (m.mode == kGraphicsMode) {
    json += ",\"pixels\":\"";
    Hex(json, m.graphics, kGraphicsBytes);
    json += "\"";
  } else {
    json += ",\"rows\":" + std::to_string(m.rows);
    json += ",\"text\":\"";
    Hex(json, m.text, static_cast<size_t>(m.rows) * kTextRowBytes);
    json += "\",\"font\":\"";
    // Glyph slots are 32 bytes apart, but only the scan lines in use are dumped: at height 16,
    // that is 8192 digits for the 256 glyphs.
    for (int g = 0; g < 256; ++g) Hex(json, m.font + g * 32, static_cast<size_t>(m.char_height));
    json += "\"";
  }
  json += ",\"dac\":\"";
  Hex(json, m.dac, kPaletteBytes);
  // The machine counts the cursor's column and row from 0, the dump from 1.
  json += "\",\"cursor\":{\"column\":" + std::to_string(m.cursor_column + 1) +
          ",\"row\":" + std::to_string(m.cursor_row + 1) + ",\"start\":" + std::to_string(m.cursor_start) +
          ",\"end\":" + std::to_string(m.cursor_end) +
          ",\"hidden\":" + ((m.cursor_start & 0x20) ? "true" : "false") + "}";
  size_t keys_left = 0;
  // Counts only the script entries not yet reached that press a key.
  for (size_t k = m.next_key; k < m.options.keys.size(); ++k) keys_left += m.options.keys[k].presses ? 1 : 0;
  json += ",\"keys_left\":" + std::to_string(keys_left) + "}\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  bool written = f != nullptr;
  if (f) {
    written = std::fwrite(json.data(), 1, json.size(), f) == json.size();
    // Buffered data may reach the file only at the close, so a failure there counts as a failed
    // write too.
    written = std::fclose(f) == 0 && written;  // closed even when the write failed
  }
  if (!written) {
    std::fprintf(stderr, "%s: cannot write the dump %s\n", m.program_name.c_str(), QuoteForMessage(path).c_str());
  }
}

void WriteSnapshot(const std::string& path) {
  Frame frame;
  RenderFrame(CurrentVideo(), true, frame);
  std::string error;
  if (!WritePng(frame, path.c_str(), &error)) {
    std::fprintf(stderr, "%s: cannot write the snapshot %s: %s\n", machine->program_name.c_str(),
                 QuoteForMessage(path).c_str(), error.c_str());
  }
}

}  // namespace pc
