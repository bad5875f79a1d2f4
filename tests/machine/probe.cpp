// A small program for the host option tests: writes its arguments, then
// echoes each key as "ascii/scan" until Esc, pausing as told by digits.
#include <cstdio>

#include "machine.h"

namespace {

void ProbeMain(const std::vector<std::string>& args) {
  MoveCursor(1, 3);
  for (const auto& a : args) PutLine("arg:" + a);
  for (;;) {
    const uint16_t key = BiosReadKey();
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d@%llu ", key & 0xFF, key >> 8,
                  static_cast<unsigned long long>(ClockMilliseconds()));
    PutString(text);
    if ((key & 0xFF) == 27) EndProgram(7);
    if ((key & 0xFF) == 'p') Pause(1000);
  }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, "probe", ProbeMain); }
