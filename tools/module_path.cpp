// Writes the path of the installed recorder module into an installed
// program, as the installation does for each program it puts in place
// (common/runtime/module_path_slot.h): the slot that begins with the
// marker gets the new path, padded with zeros to its size.  The program is
// written to a new file beside it and renamed over it, so a program that
// is running goes on with its old file.
// Usage: zovar_module_path_tool PROGRAM MODULE_PATH
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "module_path_slot.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM MODULE_PATH\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const std::string path = argv[2];
  if (path.empty() || path[0] != '/' || kModulePathMarkerSize + path.size() + 1 > kModulePathSlotSize) {
    std::fprintf(stderr, "%s: the module's path must be absolute and under %zu bytes\n", path.c_str(),
                 kModulePathSlotSize - kModulePathMarkerSize);
    return 1;
  }
  struct stat st {};
  std::ifstream in(program, std::ios::binary);
  if (!in || stat(program.c_str(), &st) != 0) {
    std::fprintf(stderr, "cannot read %s\n", program.c_str());
    return 1;
  }
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* marker = ZOVAR_MODULE_PATH_MARKER;
  const auto slot = std::search(data.begin(), data.end(), marker, marker + kModulePathMarkerSize);
  if (slot == data.end() || data.end() - slot < static_cast<std::ptrdiff_t>(kModulePathSlotSize) ||
      std::search(slot + 1, data.end(), marker, marker + kModulePathMarkerSize) != data.end()) {
    std::fprintf(stderr, "%s holds no single slot for the recorder module's path\n", program.c_str());
    return 1;
  }
  const auto start = slot + static_cast<std::ptrdiff_t>(kModulePathMarkerSize);
  std::fill(start, slot + static_cast<std::ptrdiff_t>(kModulePathSlotSize), '\0');
  std::copy(path.begin(), path.end(), start);
  const std::string written = program + ".module-path";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      std::remove(written.c_str());
      std::fprintf(stderr, "cannot write %s\n", written.c_str());
      return 1;
    }
  }
  if (chmod(written.c_str(), st.st_mode & 07777) != 0 || std::rename(written.c_str(), program.c_str()) != 0) {
    std::remove(written.c_str());
    std::fprintf(stderr, "cannot replace %s\n", program.c_str());
    return 1;
  }
  return 0;
}
