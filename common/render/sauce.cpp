// The SAUCE reader: every field taken from within the bytes given, sizes
// checked against the file before they are believed.
#include "sauce.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cp437.h"

namespace {

constexpr size_t kRecordBytes = 128;
constexpr size_t kCommentLineBytes = 64;
constexpr size_t kMostTrailingBytes = 16;

// A text field: up to its first NUL, trailing spaces dropped, code page
// 437 as UTF-8 and control bytes as \xNN.
std::string Text(const uint8_t* bytes, size_t size) {
  size_t end = 0;
  while (end < size && bytes[end] != 0) ++end;
  while (end > 0 && bytes[end - 1] == ' ') --end;
  std::string out;
  for (size_t i = 0; i < end; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x20 || b == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    } else {
      AppendUtf8(out, kCp437ToUnicode[b]);
    }
  }
  return out;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// "CCYYMMDD" as "YYYY-MM-DD" when it is a day of the calendar.
std::string Date(const uint8_t* d) {
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (d[i] < '0' || d[i] > '9') return "";
    v[i] = d[i] - '0';
  }
  const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  const int month = v[4] * 10 + v[5];
  const int day = v[6] * 10 + v[7];
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year == 0 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return "";
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace

bool ReadSauce(const uint8_t* tail, size_t size, uint64_t file_size, Sauce& sauce) {
  sauce = Sauce();
  if (size < kRecordBytes || file_size < size) return false;
  // The record ends the file, though a transfer may have added a few line
  // ends, NULs or end-of-file marks after it.
  size_t trailing = 0;
  while (std::memcmp(tail + size - kRecordBytes - trailing, "SAUCE00", 7) != 0) {
    const uint8_t last = tail[size - 1 - trailing];
    if (++trailing > kMostTrailingBytes || size < kRecordBytes + trailing ||
        !(last == '\r' || last == '\n' || last == 0 || last == 0x1A || last == ' ')) {
      return false;
    }
  }
  size -= trailing;
  file_size -= trailing;
  const uint8_t* r = tail + size - kRecordBytes;
  sauce.title = Text(r + 7, 35);
  sauce.author = Text(r + 42, 20);
  sauce.group = Text(r + 62, 20);
  sauce.date_field.assign(reinterpret_cast<const char*>(r + 82), 8);
  sauce.date = Date(r + 82);
  sauce.file_size = Dword(r + 90);
  sauce.data_type = r[94];
  sauce.file_type = r[95];
  for (int i = 0; i < 4; ++i) sauce.info[i] = Word(r + 96 + 2 * i);
  const uint8_t comment_lines = r[104];
  sauce.flags = r[105];
  sauce.font = Text(r + 106, 22);
  // The comment block is believed only where the record puts it, whole
  // within the bytes given.
  const size_t block = 5 + kCommentLineBytes * comment_lines;
  size_t before = kRecordBytes;
  if (comment_lines > 0 && size >= kRecordBytes + block) {
    const uint8_t* c = r - block;
    if (std::memcmp(c, "COMNT", 5) == 0) {
      for (size_t i = 0; i < comment_lines; ++i) {
        sauce.comments.push_back(Text(c + 5 + i * kCommentLineBytes, kCommentLineBytes));
      }
      before += block;
    }
  }
  // The art, its end-of-file mark and the record make the file: the size
  // is sound when it leaves room for them.
  const uint64_t art = file_size - before;
  sauce.file_size_sound = sauce.file_size == art || sauce.file_size + 1 == art;
  return true;
}

bool ReadSauceFile(const std::string& path, Sauce& sauce) {
  sauce = Sauce();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool found = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kRecordBytes)) {
    const size_t want = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kSauceTailBytes);
    uint8_t tail[kSauceTailBytes];
    size_t got = 0;
    const off_t from = st.st_size - static_cast<off_t>(want);
    while (got < want) {
      const ssize_t n = pread(fd, tail + got, want - got, from + static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    found = got == want && ReadSauce(tail, want, static_cast<uint64_t>(st.st_size), sauce);
  }
  close(fd);
  return found;
}

std::string SauceCaption(const Sauce& sauce) {
  std::string caption = sauce.title;
  if (!sauce.author.empty()) caption += (caption.empty() ? "by " : " by ") + sauce.author;
  if (!sauce.group.empty()) caption += (caption.empty() ? "of " : " of ") + sauce.group;
  return caption;
}
