// The SAUCE reader over any last bytes of a file: it must read only the
// bytes given, whatever sizes and counts the record claims, and hand back
// text without control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sauce.h"

namespace {

void CheckText(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says how much of the file lies before the bytes given.
  if (size == 0) return 0;
  const uint64_t before = uint64_t{data[0]} << 10;
  Sauce sauce;
  if (!ReadSauce(data + 1, size - 1, size - 1 + before, sauce)) return 0;
  for (const std::string* text : {&sauce.title, &sauce.author, &sauce.group, &sauce.font}) CheckText(*text);
  if (sauce.comments.size() > 255) std::abort();
  for (const std::string& line : sauce.comments) CheckText(line);
  if (!sauce.date.empty() && sauce.date.size() != 10) std::abort();
  return 0;
}
