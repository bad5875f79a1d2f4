// The recording formats, by the file name's extension: the container, the
// encoders and their options, the frame size, as data that the FFmpeg
// writer (ffmpeg_writer.cpp) reads.  Encoders and formats go by FFmpeg's
// own names.
#pragma once

#include <cstdint>
#include <string>

// One option of an encoder or a container, as FFmpeg's option tables name
// it; a list of them ends with a null name.
struct CodecOption {
  const char* name;
  const char* value;
};

// How a container is told the last frame's delay, which it cannot learn
// from a next frame.
enum class FinalDelay {
  kNone,        // the container keeps every frame's duration
  kHundredths,  // GIF: a delay in hundredths of a second, at least two
  kSeconds,     // APNG: a delay in seconds, as a fraction
};

struct RecordingFormat {
  const char* extension;
  const char* muxer;
  CodecOption muxer_options[2];
  // The first flush writes only the description of the tracks, the second
  // puts the first fragment behind it (MP4 in fragments).
  bool first_flush_twice;
  FinalDelay final_delay;

  const char* video_codec;
  const char* pixels;                // FFmpeg's name of the encoder's pixel format
  int width, height;                 // the frame size when --record-size is not given
  bool square_pixels;                // the container carries no display aspect
  int time_base_num, time_base_den;  // the file's unit of time, in seconds
  int least_gap;                     // the fewest units between two frames
  int gop_size;                      // the most frames between two key frames
  int max_b_frames;                  // -1: the encoder's own
  int64_t video_bit_rate;            // -1: the encoder's own
  CodecOption video_options[6];
  // The largest frame (as many dots as this size has) that the encoder
  // holds in the memory the recorder allows itself, about 400 MB; 0x0:
  // every size --record-size takes.
  int largest_width, largest_height;

  const char* audio_codec;  // nullptr: pictures only
  const char* samples;      // FFmpeg's name of the encoder's sample format
  int audio_rate;           // 0: the music's own rate
  int64_t audio_bit_rate;   // 0: the encoder's own
};

// The format a file name's extension names (in any case), or nullptr.
const RecordingFormat* FormatOf(const std::string& path);

// The extensions, as a message names them: ".mp4, .webm, ...".
const char* FormatNames();
