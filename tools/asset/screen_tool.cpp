// Builds a binary text screen from its source, or writes the source of a
// binary screen.
//   zovar_screen_tool SRC.screen OUT.bin
//   zovar_screen_tool --decompile IN.bin ROWS OUT.screen
#include <cstdio>
#include <string>

#include "screen_format.h"

namespace {

int ScreenTool(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] != "--decompile") {
    WriteBinary(args[1], CompileScreen(ReadLines(args[0]), args[0]));
    return 0;
  }
  if (args.size() == 4 && args[0] == "--decompile") {
    int rows = 0;
    try {
      rows = std::stoi(args[2]);
    } catch (const std::exception&) {
      Fail(args[2], "is not a number of rows");
    }
    WriteText(args[3], DecompileScreen(ReadBinary(args[1]), rows, args[1]));
    return 0;
  }
  std::fprintf(stderr,
               "usage: zovar_screen_tool SRC.screen OUT.bin\n"
               "       zovar_screen_tool --decompile IN.bin ROWS OUT.screen\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return RunTool("zovar_screen_tool", ScreenTool, argc, argv); }
