// Builds a 256-colour PCX picture from a palette PNG, optionally padded to
// an exact size, or turns a PCX picture back into a PNG.
//   zovar_pcx_tool SRC.png OUT.pcx [--size N]
//   zovar_pcx_tool --decode IN.pcx OUT.png
#include <charconv>
#include <cstdio>
#include <string>

#include "pcx_format.h"

namespace {

std::size_t ExactSize(const std::string& text) {
  std::size_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || size == 0)
    Fail(text, "is not a size in bytes");
  return size;
}

int PcxTool(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "--decode") {
    WriteIndexedPng(args[2], DecodePcx(ReadBinary(args[1]), args[1]));
    return 0;
  }
  if ((args.size() == 2 || (args.size() == 4 && args[2] == "--size")) && args[0][0] != '-') {
    const std::size_t exact = args.size() == 4 ? ExactSize(args[3]) : 0;
    WriteBinary(args[1], EncodePcx(ReadIndexedPng(args[0]), exact, args[0]));
    return 0;
  }
  std::fprintf(stderr,
               "usage: zovar_pcx_tool SRC.png OUT.pcx [--size N]\n"
               "       zovar_pcx_tool --decode IN.pcx OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return RunTool("zovar_pcx_tool", PcxTool, argc, argv); }
