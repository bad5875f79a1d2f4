// The runtime of the web build: starts a program on the machine with the
// page as its display and Web Audio as its sound.  The page writes no
// --snapshot or --dump: its picture is the canvas.
#include <cstdio>

#include "host.h"
#include "host_options.h"
#include "machine.h"
#include "page_audio.h"
#include "page_display.h"

int RunProgram(int argc, char** argv, const char* name, ProgramBody body, const char* usage, int) {
  HostOptions options;
  std::vector<std::string> args;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, args, error, ProgramUsage{name, nullptr, usage})) {
    if (error.empty()) return 0;  // --help or --version
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 2;
  }
  HostRun run;
  run.settings = std::move(options.machine);
  run.program_name = name;
  run.open_devices = [] {
    HostDevices devices;
    devices.display = CreatePageDisplay();
    devices.audio = CreatePageAudioDevice();
    return devices;
  };
  return RunOnMachine(std::move(run), [&] { body(args); });
}
