// The audio device: the host's default sound output through SDL2.  What
// the libraries write to standard error meanwhile (ALSA names every sound
// card it does not find) is kept back: it would land in the picture, and
// a person without a sound card needs one line, not a page.  When the
// program asked for sound and none could be had, that line follows the
// run; with --verbose all the libraries said follows it too.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "host_displays.h"
#include "standard_error.h"

namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  explicit SdlAudioDevice(bool verbose) : verbose_(verbose) {}
  ~SdlAudioDevice() override { close(); }

  void init() override {
    if (subsystem_ || tried_) return;
    tried_ = true;
    StandardErrorCapture capture;
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!subsystem_) reason_ = SDL_GetError();
    messages_ += capture.Finish();
  }

  bool play(int rate, AudioSource source) override {
    wanted_ = true;
    if (!subsystem_ || device_) return false;
    source_ = source;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = Pull;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    {
      StandardErrorCapture capture;
      device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
      if (!device_) reason_ = SDL_GetError();
      messages_ += capture.Finish();
    }
    if (device_) SDL_PauseAudioDevice(device_, 0);
    played_ = device_ != 0;
    return played_;
  }

  void lock() override {
    if (device_) SDL_LockAudioDevice(device_);
  }
  void unlock() override {
    if (device_) SDL_UnlockAudioDevice(device_);
  }

  // SDL pauses under the device's lock: once it returns, the audio thread
  // is out of the callback and plays silence without calling it.
  void pause() override {
    if (device_) SDL_PauseAudioDevice(device_, 1);
  }

  void close() override {
    if (device_) {
      StandardErrorCapture capture;
      // Closing the output waits for the audio thread to end, and the
      // sound libraries drain their buffers first.
      SDL_CloseAudioDevice(device_);
      device_ = 0;
      messages_ += capture.Finish();
    }
    // SDL's audio itself is left to the end of the process: quitting it
    // waits for SDL's watch for sound cards coming and going, which on
    // ALSA looks only every tenth of a second, and held the end of every
    // run up to that long.
    if (verbose_ && !messages_.empty()) {
      std::fputs(messages_.c_str(), stderr);
      if (messages_.back() != '\n') std::fputc('\n', stderr);
    }
    messages_.clear();
    if (wanted_ && !played_) {
      const std::string reason = reason_.empty() ? "none found" : reason_;
      std::fprintf(stderr, "%s: no sound output (%s); playing silently\n", ProgramName().c_str(),
                   QuoteForMessage(reason).c_str());
    }
    wanted_ = false;
  }

 private:
  static void Pull(void* self, Uint8* stream, int bytes) {
    static_cast<SdlAudioDevice*>(self)->source_(reinterpret_cast<int16_t*>(stream),
                                                static_cast<size_t>(bytes) / 2);
  }

  const bool verbose_;
  bool tried_ = false;  // init has run once
  bool subsystem_ = false;
  bool wanted_ = false;   // the program asked for sound
  bool played_ = false;   // and it had some
  std::string reason_;    // SDL's reason when there is no output
  std::string messages_;  // what the libraries wrote to standard error
  SDL_AudioDeviceID device_ = 0;
  AudioSource source_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice(bool verbose) {
  return std::make_unique<SdlAudioDevice>(verbose);
}
