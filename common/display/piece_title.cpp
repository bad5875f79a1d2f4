// The piece's title for the window and the terminal.
#include "piece_title.h"

#include <cstdio>

#include "host.h"
#include "sauce.h"

// Builds a title from the SAUCE record of the file being read, and escapes text for a terminal.
// Update compares the path first, so the record is read only when the path changes, then the text,
// so moving between two files without a caption reports no change.
bool PieceTitle::Update() {
  const std::string path = HostFileBeingRead();
  if (path == path_) return false;
  path_ = path;
  std::string text;
  Sauce sauce;
  if (!path.empty() && ReadSauceFile(path, sauce)) {
    const std::string caption = SauceCaption(sauce);
    if (!caption.empty()) text = ProgramName() + ": " + caption;
  }
  if (text == text_) return false;
  text_ = text;
  return true;
}

std::string TerminalTitleText(const std::string& text) {
  std::string out;
  auto escape = [&out](unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", value & 0xFFu);
    out += hex;
  };
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    for (size_t k = 1; k < length; ++k) {
      // Zero marks the sequence as broken or cut short, and also ends this loop.
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
    }
    if (length == 0) {
      escape(b);
      // Only this byte is passed over, so the next one is judged afresh.
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      escape(b);
    } else if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The second byte equals the code point: C2 85, which is U+0085, becomes \x85.
      escape(static_cast<unsigned char>(text[i + 1]));  // a C1 character
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}
