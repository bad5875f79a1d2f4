// Loading the recorder module for a run with --record.
#pragma once

#include <memory>
#include <string>

#include "host.h"

// The module's entry points, once it is loaded.
struct RecorderModule {
  const char* (*formats)();
  bool (*format_known)(const char* path);
  Recorder* (*create)(const RecordSettings* settings, const char* program_name, std::string* error);
};

// Loads zovar-recorder.so from where the build or the installation puts
// it beside the program's own folder; nullptr with `error` set when it
// cannot be loaded (not installed, or FFmpeg's libraries missing).  The
// module stays loaded for the rest of the process.
const RecorderModule* LoadRecorderModule(std::string& error);
