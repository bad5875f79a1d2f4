// --record: the run kept as a video file with its sound, through FFmpeg's
// libraries.  The machine hands over each vertical retrace with the picture
// it shows from then on; a picture that does not change is not encoded
// again, so every frame in the file carries the moment of the run's clock
// at which it appeared, and a still screen costs nothing.  The sound comes
// as the music player produces it, timed by the same clock.
//
// The file's tracks are known before the first picture (the program says
// whether it plays music), so its header is written as it opens.  The file
// is written as the run goes (MP4 in fragments): first as soon as the
// first picture is in, then every half second of the host's time, so a run
// that is killed leaves a file that plays up to about a second before.  A
// run ended by a signal finishes the file as at any end.  A write that
// fails (a full disk) ends the recording with one message; the run goes on.
//
// Only local files are opened: the name goes to FFmpeg with its file
// protocol, never as a URL of another.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "frame_picker.h"
#include "host.h"
#include "recorder.h"
#include "shown_state.h"
#include "vga_render.h"

namespace {

// How often, in the host's time, what has been recorded is pushed out to
// the file.  A file cut short by a kill does not say how long its last
// frame lasts (its trailer would), and the GIF and APNG writers hold the
// last frame back until the next one comes: flushed every half second, the
// file plays up to a second before the kill at most.
constexpr std::chrono::milliseconds kFlushEvery{500};

struct Format {
  const char* extension;
  const char* muxer;
  const char* video_codec;
  AVPixelFormat pixels;
  int width, height;        // the frame size when --record-size is not given
  bool square_pixels;       // the container carries no display aspect
  const char* audio_codec;  // nullptr: pictures only
  AVSampleFormat samples;
  int audio_rate;    // 0: the music's own rate
  int64_t merge_ns;  // pictures closer than this are merged into one
  AVRational time_base;
  // The largest frame (as many dots as this size has) that the encoder
  // holds in the memory the recorder allows itself, about 400 MB; 0x0:
  // every size --record-size takes.  FFV1 sets aside room for a frame's
  // worst case, some 150 bytes a dot, and VP9 keeps several frames.
  int largest_width, largest_height;
};

// Browsers play GIF delays under two hundredths of a second slowly, so GIF
// frames are at least that far apart.
// clang-format off
const Format kFormats[] = {
    {".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 720, 400, false, "aac", AV_SAMPLE_FMT_FLTP, 48000, 0,
     {1, 100000}, 0, 0},
    {".webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, 720, 400, false, "libopus", AV_SAMPLE_FMT_S16, 48000, 0,
     {1, 100000}, 2560, 1600},
    {".mkv", "matroska", "ffv1", AV_PIX_FMT_BGR0, 720, 400, false, "flac", AV_SAMPLE_FMT_S16, 0, 0, {1, 100000},
     1920, 1080},
    {".gif", "gif", "gif", AV_PIX_FMT_PAL8, 640, 480, true, nullptr, AV_SAMPLE_FMT_NONE, 0, 20000000, {1, 100}, 0, 0},
    {".apng", "apng", "apng", AV_PIX_FMT_RGB24, 640, 480, true, nullptr, AV_SAMPLE_FMT_NONE, 0, 0, {1, 100000}, 0, 0},
};
// clang-format on

const Format* FormatOf(const std::string& path) {
  for (const Format& f : kFormats) {
    const size_t n = std::strlen(f.extension);
    if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, f.extension) == 0) return &f;
  }
  return nullptr;
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE];
  av_strerror(code, text, sizeof text);
  return text;
}

// Scales a rendered frame into the recording's frame by nearest neighbour,
// so that every dot of the picture keeps its exact colour.
class NearestScaler {
 public:
  void Scale(const Frame& in, int width, int height, std::vector<uint8_t>& out) {
    if (in.width != from_width_ || in.height != from_height_) {
      from_width_ = in.width;
      from_height_ = in.height;
      columns_.resize(width);
      rows_.resize(height);
      for (int x = 0; x < width; ++x) columns_[x] = static_cast<int>(int64_t{x} * in.width / width);
      for (int y = 0; y < height; ++y) rows_[y] = static_cast<int>(int64_t{y} * in.height / height);
    }
    out.resize(static_cast<size_t>(width) * height * 3);
    const size_t out_line = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
      uint8_t* line = out.data() + y * out_line;
      if (y > 0 && rows_[y] == rows_[y - 1]) {
        std::memcpy(line, line - out_line, out_line);
        continue;
      }
      const uint8_t* source = in.rgb.data() + static_cast<size_t>(rows_[y]) * in.width * 3;
      if (in.width == width) {
        std::memcpy(line, source, out_line);
        continue;
      }
      for (int x = 0; x < width; ++x) std::memcpy(line + x * 3, source + columns_[x] * 3, 3);
    }
  }

 private:
  int from_width_ = 0, from_height_ = 0;
  std::vector<int> columns_, rows_;
};

class FfmpegRecorder : public Recorder {
 public:
  FfmpegRecorder(const Format& format, const RecordSettings& settings, const std::string& program)
      : format_(format),
        settings_(settings),
        program_(program),
        from_ns_(settings.from_ms * 1000000),
        to_ns_(settings.to_ms >= 0 ? settings.to_ms * 1000000 : INT64_MAX),
        picker_(PickerSettings{format.time_base.num, format.time_base.den, format.merge_ns ? 2 : 1, from_ns_,
                               to_ns_}) {
    width_ = settings.width ? settings.width : format.width;
    height_ = settings.height ? settings.height : format.height;
  }

  ~FfmpegRecorder() override { Release(); }

  // Makes the file and the picture encoder; false with `error` set.
  bool Open(std::string& error) {
    // A name the host could not take from the start directory (gone since)
    // is no local file anyone asked for.
    if (settings_.path.empty() || settings_.path.front() != '/')
      return Refuse(error, "the folder the program was started in cannot be found", 0);
    const int64_t largest = int64_t{format_.largest_width} * format_.largest_height;
    if (largest > 0 && int64_t{width_} * height_ > largest) {
      return Refuse(error,
                    std::string("a ") + format_.extension + " frame has at most the dots of " +
                        std::to_string(format_.largest_width) + "x" + std::to_string(format_.largest_height) +
                        " (" + std::to_string(largest) + "), and " + std::to_string(width_) + "x" +
                        std::to_string(height_) + " has more",
                    0);
    }
    int code = avformat_alloc_output_context2(&output_, nullptr, format_.muxer, settings_.path.c_str());
    if (code < 0 || !output_) return Refuse(error, "no " + std::string(format_.muxer) + " writer", code);
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.video_codec);
    if (!codec) return Refuse(error, std::string("no ") + format_.video_codec + " encoder", 0);
    video_ = avcodec_alloc_context3(codec);
    video_->width = width_;
    video_->height = height_;
    video_->pix_fmt = format_.pixels;
    video_->time_base = format_.time_base;
    // The frames come at their own moments; the nominal rate is the VGA's.
    video_->framerate = {static_cast<int>(kNsPerSecond / 1000), static_cast<int>(kFrameNs / 1000)};
    if (!format_.square_pixels) {
      // The frame fills a 4:3 monitor, whatever its size.
      av_reduce(&video_->sample_aspect_ratio.num, &video_->sample_aspect_ratio.den, 4LL * height_,
                3LL * width_, 1 << 30);
    }
    if (format_.pixels == AV_PIX_FMT_YUV420P) {
      video_->colorspace = AVCOL_SPC_SMPTE170M;
      video_->color_primaries = AVCOL_PRI_SMPTE170M;
      video_->color_trc = AVCOL_TRC_SMPTE170M;
      video_->color_range = AVCOL_RANGE_MPEG;
    }
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::strcmp(format_.video_codec, "libx264") == 0) {
      av_dict_set(&options, "preset", "veryfast", 0);
      // Each picture leaves the encoder as it goes in, so what the file
      // holds is never more than a second behind the run.
      av_dict_set(&options, "tune", "zerolatency", 0);
      av_dict_set(&options, "crf", "20", 0);
      // A key frame at least every ten seconds of pictures.  No frames in
      // reverse order: each frame is written with its own moment and how
      // long it shows, which a file in fragments keeps only in decoding
      // order.
      video_->gop_size = 700;
      video_->max_b_frames = 0;
    } else if (std::strcmp(format_.video_codec, "libvpx-vp9") == 0) {
      av_dict_set(&options, "deadline", "realtime", 0);
      av_dict_set(&options, "cpu-used", "8", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      av_dict_set(&options, "lag-in-frames", "0", 0);
      av_dict_set(&options, "crf", "30", 0);
      video_->bit_rate = 0;
      video_->gop_size = 700;
    } else if (std::strcmp(format_.video_codec, "ffv1") == 0) {
      av_dict_set(&options, "level", "3", 0);
      av_dict_set(&options, "slices", "4", 0);
      video_->gop_size = 70;
    }
    code = avcodec_open2(video_, codec, &options);
    av_dict_free(&options);
    if (code < 0)
      return Refuse(error, std::string("cannot start the ") + format_.video_codec + " encoder", code);
    video_stream_ = avformat_new_stream(output_, nullptr);
    avcodec_parameters_from_context(video_stream_->codecpar, video_);
    video_stream_->time_base = video_->time_base;
    video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;

    // A program that plays music has its sound track from the start, silent
    // until the music comes.
    if (format_.audio_codec && settings_.sound_rate > 0) OpenSound(settings_.sound_rate);

    code = avio_open(&output_->pb, ("file:" + settings_.path).c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return Refuse(error, ErrorText(code), 0);
    created_ = true;

    picture_ = av_frame_alloc();
    picture_->format = format_.pixels;
    picture_->width = width_;
    picture_->height = height_;
    av_frame_get_buffer(picture_, 0);
    if (format_.pixels != AV_PIX_FMT_PAL8 && format_.pixels != AV_PIX_FMT_RGB24) {
      // Lossless formats take the colours as they are; the others share
      // one colour between four dots, taken as their average.
      const int flags = format_.pixels == AV_PIX_FMT_YUV420P ? SWS_BILINEAR | SWS_ACCURATE_RND : SWS_POINT;
      converter_ = sws_getContext(width_, height_, AV_PIX_FMT_RGB24, width_, height_, format_.pixels, flags,
                                  nullptr, nullptr, nullptr);
    }
    packet_ = av_packet_alloc();
    WriteHeader();
    if (failed_) return Refuse(error, header_error_, 0);
    return true;
  }

  void retrace(int64_t ns, const VideoState& video) override {
    if (closed_) return;
    if (picker_.Over(ns)) {
      Finalize(to_ns_);
      return;
    }
    TakeSound();
    TakePicture(ns, video);
    const bool can_end_pending = picker_.CanEndPending(ns);
    const auto now = std::chrono::steady_clock::now();
    // The first flush comes as soon as the first picture can go out (and
    // the sound has begun), so that the file plays from its first frame.
    const bool first_due = !flushed_ && can_end_pending && (!sound_ || sound_written_);
    if (now >= next_flush_ || first_due) {
      next_flush_ = now + kFlushEvery;
      // The picture on the screen has waited long enough to learn how long
      // it lasts: it goes to the file lasting until now, and stays on as a
      // repeat of itself.
      if (can_end_pending) EncodeFrames(picker_.EndPending(ns));
      Flush();
    }
  }

  void audio(const int16_t* samples, size_t count, int rate, int64_t first_ns) override {
    if (closed_) return;  // past --record-to, the sound is not kept
    std::lock_guard<std::mutex> lock(sound_mutex_);
    if (heard_.empty()) heard_first_ns_ = first_ns;
    heard_rate_ = rate;
    heard_.insert(heard_.end(), samples, samples + count);
  }

  void close(int64_t end_ns, const VideoState& video) override {
    if (closed_) return;
    // What the program left on the screen as it ended is the file's last
    // picture, even when no retrace has shown it yet.
    if (end_ns < to_ns_) TakePicture(end_ns, video);
    Finalize(end_ns);
  }

 private:
  // The picture the monitor shows from `ns` on, taken when it differs from
  // the one before.
  void TakePicture(int64_t ns, const VideoState& video) {
    const bool blink_on = (ns / kBlinkPeriodNs) % 2 == 0 || !BlinkMatters(video);
    if (SameAsShown(shown_, video, blink_on)) return;
    Remember(shown_, video, blink_on);
    RenderFrame(video, blink_on, rendered_);
    // A change that shows nothing new (a palette entry set to the colour
    // it had, a fade step between two blacks) is no new frame.
    if (rendered_.rgb == previous_.rgb && rendered_.width == previous_.width) return;
    std::swap(rendered_, previous_);
    if (format_.pixels == AV_PIX_FMT_PAL8) TakePalette(video);
    scaler_.Scale(previous_, width_, height_, scaled_);
    Picture(ns);
  }

  // The recording ends at `end_ns`: the file is finished.
  void Finalize(int64_t end_ns) {
    if (closed_) return;
    closed_ = true;
    end_ns = std::min(end_ns, to_ns_);
    TakeSound();
    // The last picture lasts until the end (a picture that came at the
    // very end, the least the file can keep), shown again a frame before it.
    if (!failed_) EncodeFrames(picker_.Finish(end_ns));
    if (!failed_) Encode(video_, video_stream_, nullptr);
    if (sound_ && !failed_) FinishSound(end_ns);
    // The GIF and APNG writers time each frame by the next one; the last
    // one's delay is given (GIF's in hundredths, APNG's in seconds).
    // A GIF delay under two hundredths is played as a tenth of a second.
    if (!failed_ && std::strcmp(format_.muxer, "gif") == 0)
      av_opt_set_int(output_->priv_data, "final_delay", std::max<int64_t>(picker_.last_duration(), 2), 0);
    if (!failed_ && std::strcmp(format_.muxer, "apng") == 0) {
      AVRational delay{};
      av_reduce(&delay.num, &delay.den, picker_.last_duration() * format_.time_base.num,
                format_.time_base.den, 65535);
      av_opt_set_q(output_->priv_data, "final_delay", delay, 0);
    }
    // The trailer also after a failed write: the writers let go of the
    // packets they hold (the GIF writer holds one back) only there.
    if (header_written_) {
      const int code = av_write_trailer(output_);
      if (code < 0) Fail(code);
    }
    if (output_ && output_->pb) {
      avio_flush(output_->pb);
      if (output_->pb->error < 0) Fail(output_->pb->error);
      avio_closep(&output_->pb);
    }
    Release();
    // A run that ended before the recording was to start leaves no file.
    if (end_ns < from_ns_ && created_) {
      struct stat st {};
      if (lstat(settings_.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(settings_.path.c_str());
      std::fprintf(stderr, "%s: nothing was recorded: the run ended at %lld ms, before --record-from=%lld\n",
                   program_.c_str(), static_cast<long long>(end_ns / 1000000),
                   static_cast<long long>(settings_.from_ms));
    }
  }

  bool Refuse(std::string& error, const std::string& why, int code) {
    error = code < 0 ? why + ": " + ErrorText(code) : why;
    return false;
  }

  // A write failed: one message, and the recording ends where it got.
  void Fail(int code) {
    if (failed_) return;
    failed_ = true;
    std::fprintf(stderr, "%s: cannot write the recording %s: %s\n", program_.c_str(), settings_.path.c_str(),
                 ErrorText(code).c_str());
  }

  // The picture in scaled_ appears at `ns`.  It waits as the pending
  // picture until the next one comes, which fixes how long it lasts; the
  // frames of the one before go to the file first.
  void Picture(int64_t ns) {
    if (failed_) return;
    EncodeFrames(picker_.Picture(ns));
    Fill();
  }

  // Puts scaled_ into the pending picture in the encoder's pixel format.
  void Fill() {
    av_frame_make_writable(picture_);
    if (format_.pixels == AV_PIX_FMT_PAL8) {
      FillPalette();
    } else if (format_.pixels == AV_PIX_FMT_RGB24) {
      for (int y = 0; y < height_; ++y) {
        std::memcpy(picture_->data[0] + y * picture_->linesize[0],
                    scaled_.data() + static_cast<size_t>(y) * width_ * 3, static_cast<size_t>(width_) * 3);
      }
    } else {
      const uint8_t* source[1] = {scaled_.data()};
      const int stride[1] = {width_ * 3};
      sws_scale(converter_, source, stride, 0, height_, picture_->data, picture_->linesize);
    }
  }

  // The VGA shows at most 256 colours at once, so the palette of a GIF
  // frame holds every colour of the picture exactly.  It is the adapter's
  // own colour table in its own order (the 16 text colours, or the 256 DAC
  // entries), so that frames under the same palette share it and the GIF
  // stores only the dots that change.
  void TakePalette(const VideoState& video) {
    colour_index_.clear();
    palette_.clear();
    const int count = video.mode == 0x13 ? 256 : 16;
    for (int i = 0; i < count; ++i) {
      const uint8_t* c = video.dac + 3 * (video.mode == 0x13 ? i : video.attribute_palette[i] & 0x3F);
      const uint32_t colour = 0xFF000000u | uint32_t{Dac6To8(c[0] & 0x3F)} << 16 |
                              uint32_t{Dac6To8(c[1] & 0x3F)} << 8 | Dac6To8(c[2] & 0x3F);
      if (colour_index_.emplace(colour, static_cast<uint8_t>(palette_.size())).second)
        palette_.push_back(colour);
    }
  }

  void FillPalette() {
    uint32_t* palette = reinterpret_cast<uint32_t*>(picture_->data[1]);
    std::memset(palette, 0, 1024);
    uint32_t last_colour = UINT32_MAX;
    uint8_t last_index = 0;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* rgb = scaled_.data() + static_cast<size_t>(y) * width_ * 3;
      uint8_t* line = picture_->data[0] + y * picture_->linesize[0];
      for (int x = 0; x < width_; ++x, rgb += 3) {
        const uint32_t colour = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
        if (colour != last_colour) {
          auto found = colour_index_.find(colour);
          if (found == colour_index_.end()) {
            // Not a colour of the table (nothing the renderer draws): the
            // nearest free entry takes it.
            const size_t index = std::min<size_t>(palette_.size(), 255);
            found = colour_index_.emplace(colour, static_cast<uint8_t>(index)).first;
            if (palette_.size() < 256) palette_.push_back(colour);
          }
          last_colour = colour;
          last_index = found->second;
        }
        line[x] = last_index;
      }
    }
    std::copy(palette_.begin(), palette_.end(), palette);
  }

  // The pending picture goes to the file as the picker gives its frames.
  void EncodeFrames(const std::vector<PickedFrame>& frames) {
    for (const PickedFrame& frame : frames) {
      if (failed_) return;
      picture_->pts = frame.pts;
      durations_[frame.pts] = frame.duration;
      Encode(video_, video_stream_, picture_);
    }
  }

  // Sends a frame (nullptr: the end) to an encoder and writes what comes out.
  void Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame) {
    int code = avcodec_send_frame(encoder, frame);
    if (code < 0) return Fail(code);
    for (;;) {
      code = avcodec_receive_packet(encoder, packet_);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
      if (code < 0) return Fail(code);
      if (encoder == video_) {
        const auto duration = durations_.find(packet_->pts);
        if (duration != durations_.end()) {
          packet_->duration = duration->second;
          durations_.erase(duration);
        }
      }
      packet_->stream_index = stream->index;
      av_packet_rescale_ts(packet_, encoder->time_base, stream->time_base);
      Write(packet_);
      if (failed_) return;
    }
  }

  void Write(AVPacket* packet) {
    if (sound_stream_ && packet->stream_index == sound_stream_->index) sound_written_ = true;
    const int code = av_interleaved_write_frame(output_, packet);
    if (code < 0) Fail(code);
  }

  void WriteHeader() {
    if (header_written_ || failed_) return;
    AVDictionary* options = nullptr;
    if (std::strcmp(format_.muxer, "mp4") == 0) {
      // Fragments need no index at the end: the file plays up to its last
      // fragment however the run stops.
      // The description of the tracks waits for the first fragment, so
      // that it can say how much of the sound is the encoder's priming.
      av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
    }
    // Sound encoders start ahead of the first sample (their priming); the
    // containers say so themselves, and the pictures keep their moments.
    output_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    for (const auto& [key, value] : settings_.metadata)
      av_dict_set(&output_->metadata, key.c_str(), value.c_str(), 0);
    const int code = avformat_write_header(output_, &options);
    av_dict_free(&options);
    if (code < 0) {
      header_error_ = ErrorText(code);
      failed_ = true;
      return;
    }
    header_written_ = true;
  }

  // Pushes what the muxer holds out to the file.
  void Flush() {
    if (failed_) return;
    int code = av_interleaved_write_frame(output_, nullptr);
    if (code >= 0 && (output_->oformat->flags & AVFMT_ALLOW_FLUSH)) {
      code = av_write_frame(output_, nullptr);
      // The MP4 writer's first flush writes only the description of the
      // tracks; the second puts the first fragment behind it.
      if (code >= 0 && !flushed_ && std::strcmp(format_.muxer, "mp4") == 0)
        code = av_write_frame(output_, nullptr);
    }
    flushed_ = true;
    if (code < 0) return Fail(code);
    avio_flush(output_->pb);
    if (output_->pb->error < 0) Fail(output_->pb->error);
  }

  // Takes the sound that has arrived into the sound encoder.
  void TakeSound() {
    std::vector<int16_t> samples;
    int64_t first_ns = 0;
    int rate = 0;
    {
      std::lock_guard<std::mutex> lock(sound_mutex_);
      if (heard_.empty()) return;
      samples.swap(heard_);
      first_ns = heard_first_ns_;
      rate = heard_rate_;
    }
    if (failed_ || !sound_) return;  // a file without a sound track
    if (!resampler_ || rate != resampler_rate_) {
      // The resampler takes the rate the music comes at.
      swr_free(&resampler_);
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      swr_alloc_set_opts2(&resampler_, &mono, sound_->sample_fmt, sound_->sample_rate, &mono,
                          AV_SAMPLE_FMT_S16, rate, 0, nullptr);
      if (!resampler_ || swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return;
      }
      resampler_rate_ = rate;
    }
    // Only the samples heard inside the recorded span, from its start up
    // to (not at) its end.
    const auto at = [&](size_t i) { return first_ns + static_cast<int64_t>(i) * 1000000000 / rate; };
    size_t begin = 0, end = samples.size();
    while (begin < end && at(begin) < from_ns_) ++begin;
    while (end > begin && at(end - 1) >= to_ns_) --end;
    if (begin == end) return;
    if (!sound_started_) {
      sound_started_ = true;
      sound_pts_ = av_rescale(at(begin) - from_ns_, sound_->sample_rate, 1000000000);
    }
    const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(samples.data() + begin)};
    Resample(input, static_cast<int>(end - begin));
    EncodeSound(false);
  }

  bool OpenSound(int rate) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.audio_codec);
    if (!codec) {
      std::fprintf(stderr, "%s: the recording has no sound: no %s encoder\n", program_.c_str(),
                   format_.audio_codec);
      return false;
    }
    sound_ = avcodec_alloc_context3(codec);
    sound_->sample_fmt = format_.samples;
    sound_->sample_rate = format_.audio_rate ? format_.audio_rate : rate;
    sound_->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    sound_->time_base = {1, sound_->sample_rate};
    if (std::strcmp(format_.audio_codec, "aac") == 0) sound_->bit_rate = 96000;
    if (std::strcmp(format_.audio_codec, "libopus") == 0) sound_->bit_rate = 64000;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) sound_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int code = avcodec_open2(sound_, codec, nullptr);
    if (code < 0) {
      std::fprintf(stderr, "%s: the recording has no sound: %s\n", program_.c_str(), ErrorText(code).c_str());
      avcodec_free_context(&sound_);
      return false;
    }
    sound_stream_ = avformat_new_stream(output_, nullptr);
    avcodec_parameters_from_context(sound_stream_->codecpar, sound_);
    sound_stream_->time_base = sound_->time_base;
    fifo_ = av_audio_fifo_alloc(sound_->sample_fmt, 1, 4096);
    sound_frame_ = av_frame_alloc();
    return true;
  }

  void Resample(const uint8_t** input, int count) {
    if (!resampler_) return;
    const int room = swr_get_out_samples(resampler_, count);
    if (room <= 0) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(room) * av_get_bytes_per_sample(sound_->sample_fmt));
    uint8_t* output[1] = {buffer.data()};
    const int got = swr_convert(resampler_, output, room, input, count);
    if (got > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(output), got);
  }

  // Encodes the whole frames of sound waiting (and at the end the rest).
  void EncodeSound(bool at_end) {
    const int size = sound_->frame_size > 0 ? sound_->frame_size : 1024;
    while (!failed_ && (av_audio_fifo_size(fifo_) >= size || (at_end && av_audio_fifo_size(fifo_) > 0))) {
      const int count = std::min(size, av_audio_fifo_size(fifo_));
      av_frame_unref(sound_frame_);
      sound_frame_->format = sound_->sample_fmt;
      sound_frame_->ch_layout = sound_->ch_layout;
      sound_frame_->sample_rate = sound_->sample_rate;
      const bool small_allowed = (sound_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
      sound_frame_->nb_samples = count < size && !small_allowed ? size : count;
      av_frame_get_buffer(sound_frame_, 0);
      av_samples_set_silence(sound_frame_->data, 0, sound_frame_->nb_samples, 1, sound_->sample_fmt);
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_frame_->data), count);
      sound_frame_->pts = sound_pts_;
      sound_pts_ += sound_frame_->nb_samples;
      Encode(sound_, sound_stream_, sound_frame_);
    }
  }

  void FinishSound(int64_t end_ns) {
    if (sound_started_) {
      Resample(nullptr, 0);  // what the resampler still holds
      EncodeSound(true);
    } else if (end_ns > from_ns_) {
      // No music came (its module missing): the track is silence to the
      // end, a second at a time.
      int64_t left = av_rescale(end_ns - from_ns_, sound_->sample_rate, 1000000000);
      std::vector<uint8_t> silence(static_cast<size_t>(sound_->sample_rate) *
                                   av_get_bytes_per_sample(sound_->sample_fmt));
      while (left > 0 && !failed_) {
        const int count = static_cast<int>(std::min<int64_t>(left, sound_->sample_rate));
        uint8_t* planes[1] = {silence.data()};
        av_samples_set_silence(planes, 0, count, 1, sound_->sample_fmt);
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), count);
        left -= count;
        EncodeSound(left == 0);
      }
    }
    if (!failed_) Encode(sound_, sound_stream_, nullptr);
  }

  void Release() {
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    av_frame_free(&sound_frame_);
    sws_freeContext(converter_);
    converter_ = nullptr;
    swr_free(&resampler_);
    if (fifo_) av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    avcodec_free_context(&video_);
    avcodec_free_context(&sound_);
    if (output_) {
      if (output_->pb) avio_closep(&output_->pb);
      avformat_free_context(output_);
      output_ = nullptr;
    }
  }

  const Format& format_;
  const RecordSettings settings_;
  const std::string program_;
  int width_ = 0, height_ = 0;
  const int64_t from_ns_, to_ns_;
  FramePicker picker_;

  AVFormatContext* output_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVFrame* picture_ = nullptr;  // the pending picture
  SwsContext* converter_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::map<int64_t, int64_t> durations_;  // by pts, for the packets to come
  bool header_written_ = false;
  std::string header_error_;  // why the header could not be written
  bool created_ = false;      // the file was made
  bool flushed_ = false;      // the file has been flushed once
  bool sound_written_ = false;
  bool failed_ = false;
  std::atomic<bool> closed_{false};  // read by the audio device's thread
  std::chrono::steady_clock::time_point next_flush_ = std::chrono::steady_clock::now() + kFlushEvery;

  ShownState shown_;
  Frame rendered_;
  Frame previous_;  // the picture last taken
  NearestScaler scaler_;
  std::vector<uint8_t> scaled_;
  std::unordered_map<uint32_t, uint8_t> colour_index_;  // the GIF palette
  std::vector<uint32_t> palette_;

  AVCodecContext* sound_ = nullptr;
  AVStream* sound_stream_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resampler_rate_ = 0;  // the rate it takes the music at
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* sound_frame_ = nullptr;
  bool sound_started_ = false;
  int64_t sound_pts_ = 0;

  std::mutex sound_mutex_;
  std::vector<int16_t> heard_;
  int64_t heard_first_ns_ = 0;
  int heard_rate_ = 0;
};

}  // namespace

const char* ZovarRecordingFormats() { return ".mp4, .webm, .mkv, .gif or .apng"; }

bool ZovarRecordingFormatKnown(const char* path) { return FormatOf(path) != nullptr; }

Recorder* ZovarCreateRecorder(const RecordSettings* settings, const char* program_name, std::string* error) {
  const Format* format = FormatOf(settings->path);
  if (!format) {
    *error = std::string("the file name ends in ") + ZovarRecordingFormats();
    return nullptr;
  }
  // The recorder says itself what went wrong, in one line.
  av_log_set_level(AV_LOG_QUIET);
  auto recorder = std::make_unique<FfmpegRecorder>(*format, *settings, program_name);
  if (!recorder->Open(*error)) return nullptr;
  return recorder.release();
}
