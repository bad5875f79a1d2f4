// --record: the recorder the runtime hands the machine, writing the run
// as a video file through FFmpeg's libraries.
#pragma once

#include <memory>
#include <string>

#include "host.h"

// True when the file name ends in an extension that names a recording
// format: .mp4, .webm, .mkv, .gif or .apng (in any case).
bool RecordingFormatKnown(const std::string& path);
// What RecordingFormatKnown accepts, as a message says it.
extern const char kRecordingFormats[];

// Makes the recording's file and its encoders; nullptr with `error` set
// when the file cannot be made.  `program_name` starts its messages.
std::unique_ptr<Recorder> CreateRecorder(const RecordSettings& settings, const std::string& program_name,
                                         std::string& error);
