// The audio device: the host's default sound output through SDL2.  What
// the libraries write to standard error meanwhile (ALSA names every sound
// card it does not find) is held back while it would land in the picture.
#include <SDL.h>

#include "host_displays.h"
#include "standard_error.h"

namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  ~SdlAudioDevice() override { close(); }

  void init() override {
    if (subsystem_) return;
    StandardErrorHold hold;
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }

  bool play(int rate, AudioSource source) override {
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
      StandardErrorHold hold;
      device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    }
    if (device_) SDL_PauseAudioDevice(device_, 0);
    return device_ != 0;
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
    if (!subsystem_) return;
    StandardErrorHold hold;
    // Closing the output waits for the audio thread to end, and the sound
    // libraries drain their buffers first.
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

 private:
  static void Pull(void* self, Uint8* stream, int bytes) {
    static_cast<SdlAudioDevice*>(self)->source_(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2);
  }

  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  AudioSource source_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice() { return std::make_unique<SdlAudioDevice>(); }
