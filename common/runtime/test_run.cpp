// Programs and services run inside a test process (testing.h): a fresh
// machine each time, headless unless the test hands in a display, with the
// outputs a run leaves behind as the runtime writes them.
#include <cstdio>
#include <memory>

#include "host_displays.h"
#include "host_options.h"
#include "testing.h"

// Turns a test's option strings into a command line, parses it as a real run's would be, and hands
// the machine a run built from the result and from `setup`, whose devices are moved out. A bad
// option ends with status 2 before `body` is called; otherwise the result is the machine's.
int RunTestProgram(const std::vector<std::string>& host_options, const std::function<void()>& body,
                   TestMachine setup) {
  std::vector<std::string> words = {"test"};
  words.insert(words.end(), host_options.begin(), host_options.end());
  std::vector<char*> argv;
  argv.reserve(words.size());
  // These pointers reach into the strings of `words`, so `words` must not change from here until
  // the options are parsed.
  for (auto& w : words) argv.push_back(w.data());
  HostOptions options;
  std::vector<std::string> args;
  std::string error;
  if (!ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, args, error)) {
    std::fprintf(stderr, "test machine: %s\n", error.c_str());
    return 2;
  }
  HostRun run;
  run.settings = std::move(options.machine);
  run.program_name = "test";
  run.display_combination_code = setup.display_combination_code;
  run.write_outputs = RunOutputs(options.outputs);
  if (setup.display || setup.audio || !setup.sound_sinks.empty() || !options.outputs.audio_out.empty()) {
    // std::function needs a callable it can copy, and HostDevices holds a move-only display, so
    // the lambda shares it by pointer. Calling it moves the devices out, so it serves one opening
    // only.
    auto devices = std::make_shared<HostDevices>();
    devices->display = std::move(setup.display);
    devices->audio = std::move(setup.audio);
    devices->sound_sinks = std::move(setup.sound_sinks);
    if (!options.outputs.audio_out.empty())
      devices->sound_sinks.push_back(CreateWavOutput(options.outputs.audio_out));
    run.open_devices = [devices] { return std::move(*devices); };
  }
  return RunOnMachine(std::move(run), body);
}

int RunTestProgramOn(std::unique_ptr<Display> display, const std::vector<std::string>& host_options,
                     const std::function<void()>& body) {
  TestMachine setup;
  setup.display = std::move(display);
  return RunTestProgram(host_options, body, std::move(setup));
}
