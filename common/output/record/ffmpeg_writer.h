// The recording's file through FFmpeg's libraries: the container, the
// picture's encoder and the sound's, the resampler.  Every call into FFmpeg
// is in ffmpeg_writer.cpp; the recorder says what goes in and when.
//
// Moments are the file's: pictures in the format's units, sound in
// nanoseconds since the recording's start.  A write that fails (a full
// disk) gives one message, and everything after it is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recording_formats.h"

class GifPalette;

class FfmpegWriter {
 public:
  FfmpegWriter(const RecordingFormat& format, const std::string& path, const std::string& program);
  ~FfmpegWriter();
  FfmpegWriter(const FfmpegWriter&) = delete;
  FfmpegWriter& operator=(const FfmpegWriter&) = delete;

  // Makes the file, its encoders (a sound track when `sound_rate` is not
  // 0 and the format has one) and writes its header with the `tags`;
  // false with `error` set.
  bool Open(int width, int height, int sound_rate,
            const std::vector<std::pair<std::string, std::string>>& tags, std::string& error);

  // The picture the next frames show: three bytes a dot, in the frame's
  // size (a GIF's through its palette).
  void Fill(const std::vector<uint8_t>& rgb, GifPalette& palette);
  // The picture filled last goes to the file at `pts` lasting `duration`.
  void WriteFrame(int64_t pts, int64_t duration);
  // Samples heard in the recorded span at `rate`, the first `first_ns`
  // after the recording's start.
  void WriteSound(const int16_t* samples, size_t count, int rate, int64_t first_ns);
  // Pushes what the container holds out to the file.
  void Flush();
  // Ends the file `end_ns` after the recording's start, its last frame
  // lasting `last_duration`; the file is closed.
  void Finish(int64_t end_ns, int64_t last_duration);

  bool indexed() const;        // the frames are a palette's indices (GIF)
  bool created() const;        // the file was made
  bool flushed() const;        // the file has been flushed once
  bool failed() const;         // a write failed
  bool has_sound() const;      // the file has a sound track
  bool sound_written() const;  // some sound is in the file

 private:
  struct State;
  std::unique_ptr<State> s_;
};
