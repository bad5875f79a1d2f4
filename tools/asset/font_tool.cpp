// Builds a font from the standard font and a glyphs source, or writes the
// source of the glyphs in which a font differs from the standard one.
//   zovar_font_tool BASE.bin SRC.glyphs OUT.bin
//   zovar_font_tool --decompile BASE.bin FONT.bin OUT.glyphs
#include <cstdio>
#include <string>

#include "font_format.h"

namespace {

int FontTool(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] != "--decompile") {
    const Bytes base = ReadBinary(args[0]);
    CheckFontSize(base, args[0]);
    WriteBinary(args[2], ApplyGlyphs(base, ReadLines(args[1]), args[1]));
    return 0;
  }
  if (args.size() == 4 && args[0] == "--decompile") {
    const Bytes base = ReadBinary(args[1]);
    CheckFontSize(base, args[1]);
    const Bytes font = ReadBinary(args[2]);
    CheckFontSize(font, args[2]);
    WriteText(args[3], DescribeChangedGlyphs(base, font));
    return 0;
  }
  std::fprintf(stderr,
               "usage: zovar_font_tool BASE.bin SRC.glyphs OUT.bin\n"
               "       zovar_font_tool --decompile BASE.bin FONT.bin OUT.glyphs\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return RunTool("zovar_font_tool", FontTool, argc, argv); }
