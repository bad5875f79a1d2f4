// Running programs and services inside a test process.  A test boots a
// fresh machine, runs a body over it and gets the exit status; the
// machine's state stays readable afterwards until the next boot.  Nothing
// a test sets carries over into the next run.
//
// The shared screen units keep their program-wide variables (the fader's
// SavedPalette and WorkPalette, the loader's PcxData and PcxSize) as the
// programs have them: a test or fuzz target sets and reads them directly
// through their headers, and sets every one it relies on before each run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"

// What a test may give its run beyond the host options.
struct TestMachine {
  // The display of the run, nullptr for the headless one.  A display whose
  // real_time() is true runs the machine on the real clock, as the window
  // and terminal displays do.
  std::unique_ptr<Display> display;
  // The run's audio device, nullptr for none (the music plays in silence).
  std::unique_ptr<AudioDevice> audio;
  // Sound sinks of the test's own, fed as the run's others are (the WAV
  // file of --audio-out among them).
  std::vector<std::unique_ptr<SoundSink>> sound_sinks;
  // The active display code the display-combination service reports (any
  // value, the reserved ones included); -1 leaves it to --adapter.
  int display_combination_code = -1;
};

// Boots a machine with these host options (for example "--keys=ab{Enter}",
// "--adapter=ega-color"), runs the body and returns the exit status: the
// code of EndProgram or RuntimeError, 0 when the body returns, 124 for a
// host stop (idle limit, --stop-at), 255 for a break.
int RunTestProgram(const std::vector<std::string>& host_options, const std::function<void()>& body,
                   TestMachine setup = {});

// As RunTestProgram, on the test's own display instead of the headless one.
int RunTestProgramOn(std::unique_ptr<Display> display, const std::vector<std::string>& host_options,
                     const std::function<void()>& body);
