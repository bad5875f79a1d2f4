// --record: the recorder, a module of its own (zovar-recorder.so) over
// FFmpeg's libraries.  The runtime loads it only for a run that records,
// so that a program that does not record never maps FFmpeg and the many
// libraries it needs.  These are the module's entry points, by name.
#pragma once

#include <string>

#include "display_settings.h"
#include "host.h"

#define ZOVAR_RECORDER_ENTRY extern "C" __attribute__((visibility("default")))

// What the module records to, as a message says it: ".mp4, .webm, ...".
ZOVAR_RECORDER_ENTRY const char* ZovarRecordingFormats();
// True when the file name ends in an extension that names a recording
// format (in any case).
ZOVAR_RECORDER_ENTRY bool ZovarRecordingFormatKnown(const char* path);
// Makes the recording's file and its encoders; nullptr with `error` set
// when the file cannot be made.  `program_name` starts its messages.
ZOVAR_RECORDER_ENTRY Recorder* ZovarCreateRecorder(const RecordSettings* settings, const char* program_name,
                                                   std::string* error);
