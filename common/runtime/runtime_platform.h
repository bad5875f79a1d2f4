// What RunProgram needs of the platform it runs on: the package's version,
// the devices a run opens, what a run can leave behind, and what must be
// set up before any other thread starts.  The native programs have one
// platform (native_platform.cpp: the display the options choose, the
// recorder's module, the signals), the page another (web/src/).
#pragma once

#include <functional>
#include <string>

#include "display_settings.h"
#include "host.h"
#include "host_options.h"

struct RuntimePlatform {
  // What --version says after the program's name; null for nothing.
  const char* version = nullptr;
  // Called once the options are read, before any other thread starts;
  // null when the platform has nothing to set up then.
  void (*before_threads)() = nullptr;
  // Makes the run's devices ready to open: returns what opens them once
  // the machine knows the program, or an empty function with `error` set
  // when the run cannot start (the run then ends with status 2).
  // `music_rate` is the rate the program mixes its music at (0: none).
  std::function<HostDevices()> (*prepare_devices)(const HostOptions& options, const char* name,
                                                  int music_rate, std::string& error) = nullptr;
  // What the run leaves behind as it ends (--snapshot, --dump...); null
  // where the platform writes none of them.
  std::function<void(int code)> (*outputs)(const OutputSettings& outputs) = nullptr;
};

// The platform this build runs on, defined once in each build.
const RuntimePlatform& ThisPlatform();
