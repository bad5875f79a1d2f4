// --record: the run kept as a video file with its sound.  The machine
// hands over each vertical retrace with the picture it shows from then on;
// a picture that does not change is not encoded again, so every frame in
// the file carries the moment of the run's clock at which it appeared, and
// a still screen costs nothing.  The sound comes as the music player
// produces it, timed by the same clock.
//
// The file's tracks are known before the first picture (the program says
// whether it plays music), so its header is written as it opens.  The file
// is written as the run goes (MP4 in fragments): first as soon as the
// first picture is in, then every half second of the host's time, so a run
// that is killed leaves a file that plays up to about a second before.  A
// run ended by a signal finishes the file as at any end.  A write that
// fails (a full disk) ends the recording with one message; the run goes on.
//
// The parts: what shows and when it changed (the presenter every display
// shows through), the formats (recording_formats.cpp), which frames go out
// and when (frame_picker.cpp), the scaler, the GIF palette and FFmpeg's
// calls (ffmpeg_writer.cpp).
#include "recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "ffmpeg_writer.h"
#include "frame_picker.h"
#include "gif_palette.h"
#include "host.h"
#include "nearest_scaler.h"
#include "presenter.h"
#include "recording_formats.h"
#include "vga_render.h"

namespace {

// How often, in the host's time, what has been recorded is pushed out to
// the file.  A file cut short by a kill does not say how long its last
// frame lasts (its trailer would), and the GIF and APNG writers hold the
// last frame back until the next one comes: flushed every half second, the
// file plays up to a second before the kill at most.
constexpr std::chrono::milliseconds kFlushEvery{500};

class Recording : public Recorder {
 public:
  Recording(const RecordingFormat& format, const RecordSettings& settings, const std::string& program)
      : format_(format),
        settings_(settings),
        program_(program),
        width_(settings.width ? settings.width : format.width),
        height_(settings.height ? settings.height : format.height),
        from_ns_(settings.from_ms * 1000000),
        to_ns_(settings.to_ms >= 0 ? settings.to_ms * 1000000 : INT64_MAX),
        picker_(
            PickerSettings{format.time_base_num, format.time_base_den, format.least_gap, from_ns_, to_ns_}),
        writer_(format, settings.path, program) {}

  // Makes the file and the picture encoder; false with `error` set.
  bool Open(std::string& error) {
    // A name the host could not take from the start directory (gone since)
    // is no local file anyone asked for.
    if (settings_.path.empty() || settings_.path.front() != '/') {
      error = "the folder the program was started in cannot be found";
      return false;
    }
    const int64_t largest = int64_t{format_.largest_width} * format_.largest_height;
    if (largest > 0 && int64_t{width_} * height_ > largest) {
      error = std::string("a ") + format_.extension + " frame has at most the dots of " +
              std::to_string(format_.largest_width) + "x" + std::to_string(format_.largest_height) + " (" +
              std::to_string(largest) + "), and " + std::to_string(width_) + "x" + std::to_string(height_) +
              " has more";
      return false;
    }
    return writer_.Open(width_, height_, settings_.sound_rate, settings_.metadata, error);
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
    const bool first_due =
        !writer_.flushed() && can_end_pending && (!writer_.has_sound() || writer_.sound_written());
    if (now >= next_flush_ || first_due) {
      next_flush_ = now + kFlushEvery;
      // The picture on the screen has waited long enough to learn how long
      // it lasts: it goes to the file lasting until now, and stays on as a
      // repeat of itself.
      if (can_end_pending) Write(picker_.EndPending(ns));
      writer_.Flush();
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
    if (!picker_.Over(end_ns)) TakePicture(end_ns, video);
    Finalize(end_ns);
  }

 private:
  // The picture the monitor shows from `ns` on, taken when it differs from
  // the one before.  It waits as the pending picture until the next one
  // comes, which fixes how long it lasts; the frames of the one before go
  // to the file first.
  void TakePicture(int64_t ns, const VideoState& video) {
    const Presenter::Picture& picture = presenter_.Present(ns, video);
    if (picture.change == Presenter::Change::kNothing) return;
    RenderPicture(picture, rendered_);
    // A change that shows nothing new (a palette entry set to the colour
    // it had, a fade step between two blacks) is no new frame.
    if (rendered_.rgb == previous_.rgb && rendered_.width == previous_.width) return;
    std::swap(rendered_, previous_);
    if (writer_.failed()) return;
    Write(picker_.Picture(ns));
    if (writer_.indexed()) palette_.Take(video);
    scaler_.Scale(previous_, width_, height_, scaled_);
    writer_.Fill(scaled_, palette_);
  }

  void Write(const std::vector<PickedFrame>& frames) {
    for (const PickedFrame& frame : frames) writer_.WriteFrame(frame.pts, frame.duration);
  }

  // The recording ends at `end_ns`: the file is finished.
  void Finalize(int64_t end_ns) {
    if (closed_) return;
    closed_ = true;
    end_ns = std::min(end_ns, to_ns_);
    TakeSound();
    // The last picture lasts until the end (a picture that came at the
    // very end, the least the file can keep), shown again a frame before.
    if (!writer_.failed()) Write(picker_.Finish(end_ns));
    writer_.Finish(end_ns - from_ns_, picker_.last_duration());
    // A run that ended before the recording was to start leaves no file.
    if (picker_.EndsBeforeStart(end_ns) && writer_.created()) {
      struct stat st {};
      if (lstat(settings_.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(settings_.path.c_str());
      std::fprintf(stderr, "%s: nothing was recorded: the run ended at %lld ms, before --record-from=%lld\n",
                   program_.c_str(), static_cast<long long>(end_ns / 1000000),
                   static_cast<long long>(settings_.from_ms));
    }
  }

  // Takes the sound that has arrived into the sound encoder: only the
  // samples heard inside the recorded span, from its start up to (not at)
  // its end.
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
    const auto at = [&](size_t i) { return first_ns + static_cast<int64_t>(i) * kNsPerSecond / rate; };
    size_t begin = 0, end = samples.size();
    while (begin < end && at(begin) < from_ns_) ++begin;
    while (end > begin && at(end - 1) >= to_ns_) --end;
    if (begin < end) writer_.WriteSound(samples.data() + begin, end - begin, rate, at(begin) - from_ns_);
  }

  const RecordingFormat& format_;
  const RecordSettings settings_;
  const std::string program_;
  const int width_, height_;
  const int64_t from_ns_, to_ns_;
  FramePicker picker_;
  FfmpegWriter writer_;
  std::atomic<bool> closed_{false};  // read by the audio device's thread
  std::chrono::steady_clock::time_point next_flush_ = std::chrono::steady_clock::now() + kFlushEvery;

  // The picture as a window shows it, its blink counted on the run's clock
  // from the run's start.
  Presenter presenter_{CursorBlink::kDrawn, 0};
  Frame rendered_;
  Frame previous_;  // the picture last taken
  NearestScaler scaler_;
  std::vector<uint8_t> scaled_;
  GifPalette palette_;

  std::mutex sound_mutex_;
  std::vector<int16_t> heard_;
  int64_t heard_first_ns_ = 0;
  int heard_rate_ = 0;
};

}  // namespace

const char* ZovarRecordingFormats() { return FormatNames(); }

bool ZovarRecordingFormatKnown(const char* path) { return FormatOf(path) != nullptr; }

Recorder* ZovarCreateRecorder(const RecordSettings* settings, const char* program_name, std::string* error) {
  const RecordingFormat* format = FormatOf(settings->path);
  if (!format) {
    *error = std::string("the file name ends in ") + ZovarRecordingFormats();
    return nullptr;
  }
  auto recorder = std::make_unique<Recording>(*format, *settings, program_name);
  if (!recorder->Open(*error)) return nullptr;
  return recorder.release();
}
