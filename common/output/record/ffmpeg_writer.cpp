// Only local files are opened: the name goes to FFmpeg with its file
// protocol, never as a URL of another.
#include "ffmpeg_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "gif_palette.h"
#include "pc_constants.h"

namespace {

// Encodes pictures and mono 16-bit sound with FFmpeg and muxes both into one local file. Open sets
// up the encoders, their streams, the file and its header, in that order, because the header
// describes streams that must already exist. After that Fill converts RGB into the one shared
// picture, WriteFrame sends it off with its time, and WriteSound passes samples through a
// resampler and a fifo to the sound encoder. Finish drains the encoders, writes the trailer and
// releases everything. Once a write has failed, `failed` makes later frames, sound and flushes do
// nothing.
std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE];
  av_strerror(code, text, sizeof text);
  return text;
}

void SetOptions(AVDictionary** dictionary, const CodecOption* options, size_t count) {
  // A table shorter than its array ends at the first entry without a name.
  for (size_t i = 0; i < count && options[i].name; ++i)
    av_dict_set(dictionary, options[i].name, options[i].value, 0);
}

}  // namespace

// Owns the FFmpeg objects from Open to Finish. The destructor releases whatever a failed Open or a
// missing Finish left behind.
struct FfmpegWriter::State {
  // Held by reference, so the format must outlive the writer; the two strings are copies.
  const RecordingFormat& format;
  const std::string path, program;
  AVPixelFormat pixels = AV_PIX_FMT_NONE;
  int width = 0, height = 0;

  AVFormatContext* output = nullptr;
  AVCodecContext* video = nullptr;
  AVStream* video_stream = nullptr;
  AVFrame* picture = nullptr;  // the picture filled last
  SwsContext* converter = nullptr;
  AVPacket* packet = nullptr;
  std::map<int64_t, int64_t> durations;  // by pts, for the packets to come
  bool header_written = false;
  // `created` means the output file has been opened, `flushed` that Flush has run its writes (even
  // if one failed), and `sound_written` that a sound packet has come as far as the muxer.
  bool created = false, flushed = false, sound_written = false, failed = false;

  AVCodecContext* sound = nullptr;
  AVStream* sound_stream = nullptr;
  SwrContext* resampler = nullptr;
  int resampler_rate = 0;  // the rate it takes the music at
  // Resampled sound waiting until there is enough for a whole encoder frame.
  AVAudioFifo* fifo = nullptr;
  AVFrame* sound_frame = nullptr;
  bool sound_started = false;
  // The pts of the next sound frame, counted in samples at the encoder's rate.
  int64_t sound_pts = 0;

  State(const RecordingFormat& f, const std::string& p, const std::string& name)
      : format(f), path(p), program(name) {}
  ~State() { Release(); }

  // A negative `code` adds FFmpeg's text to `why`; 0 leaves `why` alone. The result is false so
  // that callers can return it directly.
  bool Refuse(std::string& error, const std::string& why, int code) {
    error = code < 0 ? why + ": " + ErrorText(code) : why;
    return false;
  }

  // A write failed: one message, and the recording ends where it got.
  void Fail(int code) {
    if (failed) return;
    failed = true;
    std::fprintf(stderr, "%s: cannot write the recording %s: %s\n", program.c_str(), path.c_str(),
                 ErrorText(code).c_str());
  }

  bool OpenVideo(std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format.video_codec);
    if (!codec) return Refuse(error, std::string("no ") + format.video_codec + " encoder", 0);
    video = avcodec_alloc_context3(codec);
    video->width = width;
    video->height = height;
    video->pix_fmt = pixels;
    video->time_base = {format.time_base_num, format.time_base_den};
    // The frames come at their own moments; the nominal rate is the VGA's.
    video->framerate = {static_cast<int>(kNsPerSecond / 1000), static_cast<int>(kFrameNs / 1000)};
    // The pixel shape is 4*height : 3*width, reduced: 320x200 gives 800:960, or 5:6, and 640x480
    // gives 1:1.
    if (!format.square_pixels) {
      // The frame fills a 4:3 monitor, whatever its size.
      av_reduce(&video->sample_aspect_ratio.num, &video->sample_aspect_ratio.den, 4LL * height, 3LL * width,
                1 << 30);
    }
    // Tells players how to turn the YUV back into RGB. The matrix and the limited range are the
    // ones swscale converts with by default, so the colours come back as they were.
    if (pixels == AV_PIX_FMT_YUV420P) {
      video->colorspace = AVCOL_SPC_SMPTE170M;
      video->color_primaries = AVCOL_PRI_SMPTE170M;
      video->color_trc = AVCOL_TRC_SMPTE170M;
      video->color_range = AVCOL_RANGE_MPEG;
    }
    // Such containers keep the codec's setup in their header rather than in the packets. The flag
    // has to be set before the encoder is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Negative means the encoder's own default; 0 is a setting like any other.
    if (format.gop_size >= 0) video->gop_size = format.gop_size;
    if (format.max_b_frames >= 0) video->max_b_frames = format.max_b_frames;
    if (format.video_bit_rate >= 0) video->bit_rate = format.video_bit_rate;
    AVDictionary* options = nullptr;
    SetOptions(&options, format.video_options, std::size(format.video_options));
    const int code = avcodec_open2(video, codec, &options);
    // The encoder takes out the options it knows and leaves the rest, so the dictionary is freed
    // on success and failure alike.
    av_dict_free(&options);
    if (code < 0)
      return Refuse(error, std::string("cannot start the ") + format.video_codec + " encoder", code);
    video_stream = avformat_new_stream(output, nullptr);
    // Copied after the encoder is opened, because opening fills in the setup data the stream has
    // to carry.
    avcodec_parameters_from_context(video_stream->codecpar, video);
    video_stream->time_base = video->time_base;
    video_stream->sample_aspect_ratio = video->sample_aspect_ratio;
    return true;
  }

  // A sound track that cannot be made leaves the file without one.
  void OpenSound(int rate) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format.audio_codec);
    if (!codec) {
      std::fprintf(stderr, "%s: the recording has no sound: no %s encoder\n", program.c_str(),
                   format.audio_codec);
      return;
    }
    sound = avcodec_alloc_context3(codec);
    sound->sample_fmt = av_get_sample_fmt(format.samples);
    // An `audio_rate` of 0 means the encoder runs at the music's own rate.
    sound->sample_rate = format.audio_rate ? format.audio_rate : rate;
    sound->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    sound->time_base = {1, sound->sample_rate};
    if (format.audio_bit_rate) sound->bit_rate = format.audio_bit_rate;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int code = avcodec_open2(sound, codec, nullptr);
    if (code < 0) {
      std::fprintf(stderr, "%s: the recording has no sound: %s\n", program.c_str(), ErrorText(code).c_str());
      // This also sets `sound` back to nullptr, which is how WriteSound, Finish and has_sound know
      // that there is no track.
      avcodec_free_context(&sound);
      return;
    }
    sound_stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(sound_stream->codecpar, sound);
    sound_stream->time_base = sound->time_base;
    // 4096 samples is only the starting size; writing to the fifo enlarges it when needed.
    fifo = av_audio_fifo_alloc(sound->sample_fmt, 1, 4096);
    sound_frame = av_frame_alloc();
  }

  // Sound encoders start ahead of the first sample (their priming); the
  // containers say so themselves, and the pictures keep their moments.
  bool WriteHeader(std::string& error) {
    AVDictionary* options = nullptr;
    SetOptions(&options, format.muxer_options, std::size(format.muxer_options));
    // Keeps FFmpeg from shifting all timestamps to make the first one zero or more, which would
    // move the pictures too.
    output->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    const int code = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (code < 0) {
      // Set here rather than through Fail because the reason goes back to Open's caller instead of
      // to stderr. Finish then encodes nothing into a file that has no header.
      failed = true;
      return Refuse(error, ErrorText(code), 0);
    }
    header_written = true;
    return true;
  }

  // Sends a frame (nullptr: the end) to an encoder and writes what comes out.
  void Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame) {
    int code = avcodec_send_frame(encoder, frame);
    if (code < 0) return Fail(code);
    for (;;) {
      // One frame may yield no packet or several. EAGAIN means the encoder wants more input, and
      // EOF comes once it has been drained after the nullptr frame.
      code = avcodec_receive_packet(encoder, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
      if (code < 0) return Fail(code);
      if (encoder == video) {
        // The encoder may hold packets back or reorder them, so the duration is looked up by pts.
        // This has to happen before the rescaling below, as the map's keys are in the encoder's
        // time base.
        const auto duration = durations.find(packet->pts);
        if (duration != durations.end()) {
          packet->duration = duration->second;
          durations.erase(duration);
        }
      }
      packet->stream_index = stream->index;
      // The muxer may have chosen another time base for the stream when the header was written.
      // From 1/100 s to 1/1000 s, a pts of 3 becomes 30; the duration is converted with it.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      if (sound_stream && packet->stream_index == sound_stream->index) sound_written = true;
      // Takes over the packet's data and leaves the packet blank, so the same one serves the next
      // round.
      code = av_interleaved_write_frame(output, packet);
      if (code < 0) return Fail(code);
    }
  }

  void Resample(const uint8_t** input, int count) {
    if (!resampler) return;
    // An upper bound that counts what the resampler still holds, so the buffer has room for all of
    // its output.
    const int room = swr_get_out_samples(resampler, count);
    if (room <= 0) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(room) * av_get_bytes_per_sample(sound->sample_fmt));
    // One plane is enough for planar and interleaved formats alike, because the sound is mono.
    uint8_t* out[1] = {buffer.data()};
    const int got = swr_convert(resampler, out, room, input, count);
    if (got > 0) av_audio_fifo_write(fifo, reinterpret_cast<void**>(out), got);
  }

  // Encodes the whole frames of sound waiting (and at the end the rest).
  void EncodeSound(bool at_end) {
    // A `frame_size` of 0 means the encoder takes frames of any length.
    const int size = sound->frame_size > 0 ? sound->frame_size : 1024;
    while (!failed && (av_audio_fifo_size(fifo) >= size || (at_end && av_audio_fifo_size(fifo) > 0))) {
      const int count = std::min(size, av_audio_fifo_size(fifo));
      // The encoder may still hold the last frame's buffer, so each round lets go of it and gets a
      // new one.
      av_frame_unref(sound_frame);
      sound_frame->format = sound->sample_fmt;
      sound_frame->ch_layout = sound->ch_layout;
      sound_frame->sample_rate = sound->sample_rate;
      const bool small_allowed = (sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
      // With 300 samples left of a 1024 frame, an encoder that allows a short last frame gets 300;
      // another gets 1024, of which the last 724 are the silence filled in below.
      sound_frame->nb_samples = count < size && !small_allowed ? size : count;
      av_frame_get_buffer(sound_frame, 0);
      av_samples_set_silence(sound_frame->data, 0, sound_frame->nb_samples, 1, sound->sample_fmt);
      av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound_frame->data), count);
      sound_frame->pts = sound_pts;
      sound_pts += sound_frame->nb_samples;
      Encode(sound, sound_stream, sound_frame);
    }
  }

  void FinishSound(int64_t end_ns) {
    if (sound_started) {
      // Null input makes the resampler give up its remaining samples, which must reach the fifo
      // before the last EncodeSound.
      Resample(nullptr, 0);  // what the resampler still holds
      EncodeSound(true);
    } else if (end_ns > 0) {
      // No music came (its module missing): the track is silence to the
      // end, a second at a time.
      int64_t left = av_rescale(end_ns, sound->sample_rate, kNsPerSecond);
      std::vector<uint8_t> silence(static_cast<size_t>(sound->sample_rate) *
                                   av_get_bytes_per_sample(sound->sample_fmt));
      // Two and a half seconds at 48000 Hz are 120000 samples, written as 48000, 48000 and 24000.
      // Only the last piece passes `at_end`, so partial frames before it wait in the fifo for the
      // next piece.
      while (left > 0 && !failed) {
        const int count = static_cast<int>(std::min<int64_t>(left, sound->sample_rate));
        uint8_t* planes[1] = {silence.data()};
        av_samples_set_silence(planes, 0, count, 1, sound->sample_fmt);
        av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), count);
        left -= count;
        EncodeSound(left == 0);
      }
    }
    if (!failed) Encode(sound, sound_stream, nullptr);
  }

  // Runs from Finish and again from the destructor. Every pointer is null afterwards, so the
  // second run does nothing; the converter and the fifo are nulled by hand because their free
  // functions take the plain pointer.
  void Release() {
    av_packet_free(&packet);
    av_frame_free(&picture);
    av_frame_free(&sound_frame);
    sws_freeContext(converter);
    converter = nullptr;
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    fifo = nullptr;
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (output) {
      // Freeing the format context does not close the file, so that comes first.
      if (output->pb) avio_closep(&output->pb);
      avformat_free_context(output);
      output = nullptr;
    }
  }
};

FfmpegWriter::FfmpegWriter(const RecordingFormat& format, const std::string& path, const std::string& program)
    : s_(std::make_unique<State>(format, path, program)) {}

FfmpegWriter::~FfmpegWriter() = default;

// When this returns false, what was already set up stays in State until the writer is destroyed,
// and created() tells whether the file had been opened by then.
bool FfmpegWriter::Open(int width, int height, int sound_rate,
                        const std::vector<std::pair<std::string, std::string>>& tags, std::string& error) {
  State& s = *s_;
  // The recorder says itself what went wrong, in one line.
  av_log_set_level(AV_LOG_QUIET);
  s.width = width;
  s.height = height;
  s.pixels = av_get_pix_fmt(s.format.pixels);
  int code = avformat_alloc_output_context2(&s.output, nullptr, s.format.muxer, s.path.c_str());
  if (code < 0 || !s.output) return s.Refuse(error, "no " + std::string(s.format.muxer) + " writer", code);
  if (!s.OpenVideo(error)) return false;
  // A program that plays music has its sound track from the start, silent
  // until the music comes.
  if (s.format.audio_codec && sound_rate > 0) s.OpenSound(sound_rate);

  // Opened only after the video encoder has started, so a missing encoder leaves an existing file
  // under that name untouched.
  code = avio_open(&s.output->pb, ("file:" + s.path).c_str(), AVIO_FLAG_WRITE);
  if (code < 0) return s.Refuse(error, ErrorText(code), 0);
  s.created = true;

  s.picture = av_frame_alloc();
  s.picture->format = s.pixels;
  s.picture->width = width;
  s.picture->height = height;
  av_frame_get_buffer(s.picture, 0);
  // Fill writes palette and RGB24 pictures itself; for those the converter stays null.
  if (s.pixels != AV_PIX_FMT_PAL8 && s.pixels != AV_PIX_FMT_RGB24) {
    // Lossless formats take the colours as they are; the others share
    // one colour between four dots, taken as their average.
    const int flags = s.pixels == AV_PIX_FMT_YUV420P ? SWS_BILINEAR | SWS_ACCURATE_RND : SWS_POINT;
    s.converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, s.pixels, flags, nullptr,
                                 nullptr, nullptr);
  }
  s.packet = av_packet_alloc();
  // The tags go into the header, so they must be set before it is written.
  for (const auto& [key, value] : tags) av_dict_set(&s.output->metadata, key.c_str(), value.c_str(), 0);
  return s.WriteHeader(error);
}

// `rgb` must hold width * height * 3 bytes for the size given to Open; it is not checked here.
void FfmpegWriter::Fill(const std::vector<uint8_t>& rgb, GifPalette& palette) {
  State& s = *s_;
  // The encoder may still refer to the picture sent before. This gives the frame a buffer of its
  // own in that case, so that filling it does not change a picture waiting to be encoded.
  av_frame_make_writable(s.picture);
  if (s.pixels == AV_PIX_FMT_PAL8) {
    palette.Index(rgb.data(), s.width, s.height, s.picture->data[0], s.picture->linesize[0],
                  reinterpret_cast<uint32_t*>(s.picture->data[1]));
  } else if (s.pixels == AV_PIX_FMT_RGB24) {
    const size_t line = static_cast<size_t>(s.width) * 3;
    // Copied row by row because FFmpeg may pad its rows: 320 pixels take 960 bytes, but `linesize`
    // can be more.
    for (int y = 0; y < s.height; ++y)
      std::copy_n(rgb.data() + y * line, line, s.picture->data[0] + y * s.picture->linesize[0]);
  } else {
    const uint8_t* source[1] = {rgb.data()};
    const int stride[1] = {s.width * 3};
    sws_scale(s.converter, source, stride, 0, s.height, s.picture->data, s.picture->linesize);
  }
}

// `pts` and `duration` count in the format's time base. Each frame needs a pts of its own, as a
// repeated one would replace the duration noted for the first.
void FfmpegWriter::WriteFrame(int64_t pts, int64_t duration) {
  State& s = *s_;
  if (s.failed) return;
  s.picture->pts = pts;
  // Noted before encoding, because the packet may come out during that very call.
  s.durations[pts] = duration;
  s.Encode(s.video, s.video_stream, s.picture);
}

void FfmpegWriter::WriteSound(const int16_t* samples, size_t count, int rate, int64_t first_ns) {
  State& s = *s_;
  if (s.failed || !s.sound || count == 0) return;  // a file without a sound track
  if (!s.resampler || rate != s.resampler_rate) {
    // The resampler takes the rate the music comes at.
    swr_free(&s.resampler);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    swr_alloc_set_opts2(&s.resampler, &mono, s.sound->sample_fmt, s.sound->sample_rate, &mono,
                        AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    if (!s.resampler || swr_init(s.resampler) < 0) {
      // Leaves the resampler null, so the next call tries again to set one up.
      swr_free(&s.resampler);
      return;
    }
    s.resampler_rate = rate;
  }
  if (!s.sound_started) {
    s.sound_started = true;
    // Only the first call's `first_ns` counts; after it the time runs on by the number of samples,
    // so later sound must follow without gaps. Music that begins half a second in, at 48000 Hz,
    // starts at pts 24000.
    s.sound_pts = av_rescale(first_ns, s.sound->sample_rate, kNsPerSecond);
  }
  const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(samples)};
  s.Resample(input, static_cast<int>(count));
  s.EncodeSound(false);
}

void FfmpegWriter::Flush() {
  State& s = *s_;
  if (s.failed) return;
  // Null empties FFmpeg's interleaving queue into the muxer. Frames still inside the encoders stay
  // there until Finish.
  int code = av_interleaved_write_frame(s.output, nullptr);
  // Only muxers with this flag accept a null packet as a request to write out what they hold
  // themselves.
  if (code >= 0 && (s.output->oformat->flags & AVFMT_ALLOW_FLUSH)) {
    code = av_write_frame(s.output, nullptr);
    if (code >= 0 && !s.flushed && s.format.first_flush_twice) code = av_write_frame(s.output, nullptr);
  }
  s.flushed = true;
  if (code < 0) return s.Fail(code);
  // Write errors stay recorded in the I/O context, so the check after this flush also sees one
  // from an earlier write.
  avio_flush(s.output->pb);
  if (s.output->pb->error < 0) s.Fail(s.output->pb->error);
}

void FfmpegWriter::Finish(int64_t end_ns, int64_t last_duration) {
  State& s = *s_;
  // Nothing to do if Open never got as far as the muxer, or if Finish has already run.
  if (!s.output) return;
  if (!s.failed) s.Encode(s.video, s.video_stream, nullptr);
  if (s.sound && !s.failed) s.FinishSound(end_ns);
  // The GIF and APNG writers time each frame by the next one; the last
  // one's delay is given.  A GIF delay under two hundredths is played as a
  // tenth of a second.
  if (!s.failed && s.format.final_delay == FinalDelay::kHundredths)
    av_opt_set_int(s.output->priv_data, "final_delay", std::max<int64_t>(last_duration, 2), 0);
  if (!s.failed && s.format.final_delay == FinalDelay::kSeconds) {
    AVRational delay{};
    // Turns the duration into seconds as a fraction: 7 ticks of 1/100 s give 7/100. Both parts
    // stay within 65535 because APNG stores them in 16 bits.
    av_reduce(&delay.num, &delay.den, last_duration * s.format.time_base_num, s.format.time_base_den, 65535);
    av_opt_set_q(s.output->priv_data, "final_delay", delay, 0);
  }
  // The trailer also after a failed write: the writers let go of the
  // packets they hold (the GIF writer holds one back) only there.
  if (s.header_written) {
    const int code = av_write_trailer(s.output);
    if (code < 0) s.Fail(code);
  }
  if (s.output->pb) {
    // The last bytes are flushed and the error is read before closing, which frees the context
    // holding it.
    avio_flush(s.output->pb);
    if (s.output->pb->error < 0) s.Fail(s.output->pb->error);
    avio_closep(&s.output->pb);
  }
  // From here only the flags and the pixel format remain for the queries below: has_sound() now
  // answers false, and WriteFrame or Flush must not follow.
  s.Release();
}

bool FfmpegWriter::indexed() const { return s_->pixels == AV_PIX_FMT_PAL8; }
bool FfmpegWriter::created() const { return s_->created; }
bool FfmpegWriter::flushed() const { return s_->flushed; }
bool FfmpegWriter::failed() const { return s_->failed; }
bool FfmpegWriter::has_sound() const { return s_->sound != nullptr; }
bool FfmpegWriter::sound_written() const { return s_->sound_written; }
