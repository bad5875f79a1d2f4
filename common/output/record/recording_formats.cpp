#include "recording_formats.h"

#include <strings.h>

#include <cstring>

namespace {

// x264 and VP9 are tuned so that each picture leaves the encoder as it goes
// in, and what the file holds is never more than a second behind the run;
// a key frame comes at least every ten seconds of pictures (700 frames).
// x264 writes no frames in reverse order: each frame is written with its
// own moment and how long it shows, which a file in fragments keeps only
// in decoding order.  FFV1 sets aside room for a frame's worst case, some
// 150 bytes a dot, and VP9 keeps several frames, hence their largest
// sizes.  Browsers play GIF delays under two hundredths of a second
// slowly, so GIF frames are at least that far apart.
//
// MP4 is written in fragments, which need no index at the end: the file
// plays up to its last fragment however the run stops.  The description of
// the tracks waits for the first fragment, so that it can say how much of
// the sound is the encoder's priming.
const RecordingFormat kFormats[] = {
    {
        .extension = ".mp4",
        .muxer = "mp4",
        .muxer_options = {{"movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof"}, {}},
        .first_flush_twice = true,
        .final_delay = FinalDelay::kNone,
        .video_codec = "libx264",
        .pixels = "yuv420p",
        .width = 720,
        .height = 400,
        .square_pixels = false,
        .time_base_num = 1,
        .time_base_den = 100000,
        .least_gap = 1,
        .gop_size = 700,
        .max_b_frames = 0,
        .video_bit_rate = -1,
        .video_options = {{"preset", "veryfast"}, {"tune", "zerolatency"}, {"crf", "20"}, {}},
        .largest_width = 0,
        .largest_height = 0,
        .audio_codec = "aac",
        .samples = "fltp",
        .audio_rate = 48000,
        .audio_bit_rate = 96000,
    },
    {
        .extension = ".webm",
        .muxer = "webm",
        .muxer_options = {{}},
        .first_flush_twice = false,
        .final_delay = FinalDelay::kNone,
        .video_codec = "libvpx-vp9",
        .pixels = "yuv420p",
        .width = 720,
        .height = 400,
        .square_pixels = false,
        .time_base_num = 1,
        .time_base_den = 100000,
        .least_gap = 1,
        .gop_size = 700,
        .max_b_frames = -1,
        .video_bit_rate = 0,
        .video_options = {{"deadline", "realtime"},
                          {"cpu-used", "8"},
                          {"row-mt", "1"},
                          {"lag-in-frames", "0"},
                          {"crf", "30"},
                          {}},
        .largest_width = 2560,
        .largest_height = 1600,
        .audio_codec = "libopus",
        .samples = "s16",
        .audio_rate = 48000,
        .audio_bit_rate = 64000,
    },
    {
        .extension = ".mkv",
        .muxer = "matroska",
        .muxer_options = {{}},
        .first_flush_twice = false,
        .final_delay = FinalDelay::kNone,
        .video_codec = "ffv1",
        .pixels = "bgr0",
        .width = 720,
        .height = 400,
        .square_pixels = false,
        .time_base_num = 1,
        .time_base_den = 100000,
        .least_gap = 1,
        .gop_size = 70,
        .max_b_frames = -1,
        .video_bit_rate = -1,
        .video_options = {{"level", "3"}, {"slices", "4"}, {}},
        .largest_width = 1920,
        .largest_height = 1080,
        .audio_codec = "flac",
        .samples = "s16",
        .audio_rate = 0,
        .audio_bit_rate = 0,
    },
    {
        .extension = ".gif",
        .muxer = "gif",
        .muxer_options = {{}},
        .first_flush_twice = false,
        .final_delay = FinalDelay::kHundredths,
        .video_codec = "gif",
        .pixels = "pal8",
        .width = 640,
        .height = 480,
        .square_pixels = true,
        .time_base_num = 1,
        .time_base_den = 100,
        .least_gap = 2,
        .gop_size = -1,
        .max_b_frames = -1,
        .video_bit_rate = -1,
        .video_options = {{}},
        .largest_width = 0,
        .largest_height = 0,
        .audio_codec = nullptr,
        .samples = nullptr,
        .audio_rate = 0,
        .audio_bit_rate = 0,
    },
    {
        .extension = ".apng",
        .muxer = "apng",
        .muxer_options = {{}},
        .first_flush_twice = false,
        .final_delay = FinalDelay::kSeconds,
        .video_codec = "apng",
        .pixels = "rgb24",
        .width = 640,
        .height = 480,
        .square_pixels = true,
        .time_base_num = 1,
        .time_base_den = 100000,
        .least_gap = 1,
        .gop_size = -1,
        .max_b_frames = -1,
        .video_bit_rate = -1,
        .video_options = {{}},
        .largest_width = 0,
        .largest_height = 0,
        .audio_codec = nullptr,
        .samples = nullptr,
        .audio_rate = 0,
        .audio_bit_rate = 0,
    },
};

}  // namespace

const RecordingFormat* FormatOf(const std::string& path) {
  for (const RecordingFormat& f : kFormats) {
    const size_t n = std::strlen(f.extension);
    if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, f.extension) == 0) return &f;
  }
  return nullptr;
}

const char* FormatNames() { return ".mp4, .webm, .mkv, .gif or .apng"; }
