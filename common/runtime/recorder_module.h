// Loading the recorder module for a run with --record.
#pragma once

#include <memory>
#include <string>

#include "display_settings.h"
#include "host.h"

// The module's entry points, once it is loaded.
struct RecorderModule {
  const char* (*formats)();
  bool (*format_known)(const char* path);
  Recorder* (*create)(const RecordSettings* settings, const char* program_name, std::string* error);
};

// Loads zovar-recorder.so from the path fixed when the program was built
// or installed, once it is found safe (nobody but the user or root can
// change it); nullptr with `error` set when it is refused or cannot be
// loaded (not installed, or FFmpeg's libraries missing).  The module stays
// loaded for the rest of the process.
const RecorderModule* LoadRecorderModule(std::string& error);
