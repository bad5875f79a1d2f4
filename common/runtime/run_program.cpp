// The runtime: reads the host options, starts a program on the machine
// with the devices the platform opens for them, and writes what the run
// leaves behind.  The same for the native programs and the page; what
// differs between them is their RuntimePlatform.
#include <cstdio>

#include "host.h"
#include "host_options.h"
#include "machine.h"
#include "runtime_platform.h"

int RunProgram(int argc, char** argv, const char* name, ProgramBody body, const char* usage, int music_rate) {
  const RuntimePlatform& platform = ThisPlatform();
  HostOptions options;
  std::vector<std::string> args;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, args, error, ProgramUsage{name, platform.version, usage})) {
    if (error.empty()) return 0;  // --help or --version
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 2;
  }
  if (platform.before_threads) platform.before_threads();
  HostRun run;
  run.open_devices = platform.prepare_devices(options, name, music_rate, error);
  if (!run.open_devices) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 2;
  }
  run.program_name = name;
  if (platform.outputs) run.write_outputs = platform.outputs(options.outputs);
  run.settings = std::move(options.machine);
  const int code = RunOnMachine(std::move(run), [&] { body(args); });
  std::fflush(stdout);
  return code;
}
