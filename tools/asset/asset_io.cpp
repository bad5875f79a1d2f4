#include "asset_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cp437.h"

void Fail(const std::string& file, int line, int column, const std::string& message) {
  std::string place = file;
  if (line > 0) place += ":" + std::to_string(line);
  // A column is given only together with a line, since alone it would point nowhere.
  if (line > 0 && column > 0) place += ":" + std::to_string(column);
  throw AssetError(place + ": " + message);
}

void Fail(const std::string& file, const std::string& message) { Fail(file, 0, 0, message); }

Bytes ReadBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  // Stream buffer iterators take the bytes as they are, without skipping white space.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const std::string& path) {
  Bytes bytes = ReadBinary(path);
  // Some editors begin UTF-8 files with a byte order mark; it is no part
  // of the first line.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    bytes.erase(bytes.begin(), bytes.begin() + 3);
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      // Just one CR is dropped, the one that belongs to the line end. Blank lines are kept, so
      // that index + 1 stays the line number in the file.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  // A last line without a line end still counts, while a final LF adds no empty line: "a\nb" and
  // "a\nb\n" both give two lines.
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteBinary(const std::string& path, const Bytes& bytes) {
  // The temporary file lies beside the target, so the rename stays within one directory.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the state is tested
    // afterwards. A failed open is caught by the same test.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      Fail(path, "cannot be written");
    }
  }
  std::error_code error;
  // Renaming replaces an existing target in one step.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    Fail(path, "cannot be written");
  }
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBinary(path, Bytes(text.begin(), text.end()));
}

std::vector<char32_t> DecodeUtf8(std::string_view text, const std::string& file, int line) {
  std::vector<char32_t> chars;
  std::size_t i = 0;
  while (i < text.size()) {
    // Columns count characters, not bytes: after a two-byte letter at the start, the next column
    // is 2.
    const int column = static_cast<int>(chars.size()) + 1;
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      Fail(file, line, column, "invalid UTF-8 byte");
    }
    // The last byte of the sequence is at i + extra and must exist before the loop reads it.
    if (i + extra >= text.size() && extra > 0) Fail(file, line, column, "incomplete UTF-8 sequence");
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) Fail(file, line, column, "invalid UTF-8 sequence");
      // Each following byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    // The smallest value that needs each number of extra bytes. C0 80 would decode to 0, below
    // 0x80, and is refused as an overlong form, as are surrogates.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      Fail(file, line, column, "invalid UTF-8 sequence");
    chars.push_back(c);
    i += 1 + extra;
  }
  return chars;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

// The result is a view into the caller's text, so it must not outlive it. ApplyGlyphs relies on
// this to work out columns.
std::string_view TrimSpaces(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

int RunTool(const char* name, int (*body)(const std::vector<std::string>& args), int argc, char** argv) {
  try {
    // The program name is left out, and the body's own status, such as 2 for wrong usage, passes
    // through unchanged.
    return body(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    return 1;
  }
}
