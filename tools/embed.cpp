// Turns a binary file into a C++ source holding its bytes, so that the
// programs carry their screens, fonts and pictures inside themselves.
// Usage: zovar_embed_tool FILE SYMBOL OUTDIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE SYMBOL OUTDIR\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string symbol = argv[2];
  const std::string dir = argv[3];
  std::ofstream header(dir + "/" + symbol + ".h");
  header << "#pragma once\n#include <cstddef>\n"
         << "extern const unsigned char " << symbol << "[];\n"
         << "extern const std::size_t " << symbol << "_size;\n";
  std::ofstream source(dir + "/" + symbol + ".cpp");
  source << "#include \"" << symbol << ".h\"\n"
         << "alignas(16) const unsigned char " << symbol << "[] = {\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    source << static_cast<unsigned>(bytes[i]) << ((i % 24 == 23) ? ",\n" : ",");
  }
  if (bytes.empty()) source << "0";
  source << "\n};\nconst std::size_t " << symbol << "_size = " << bytes.size() << ";\n";
  return (header && source) ? 0 : 1;
}
