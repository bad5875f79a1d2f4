// The page's audio device: one mono stream at the machine's rate, played
// by Web Audio (which resamples it to the sound card's rate).  The page
// pulls the samples from the machine's sound service whenever Web Audio
// needs more, and in time with the real clock while the browser holds the
// sound back (until the user's first click or key), so that the music
// keeps its place in the program either way.
#include "page_audio.h"

#include <emscripten.h>

namespace {

EM_JS(int, PageAudioAvailable, (), { return Module["page"].audioAvailable() ? 1 : 0; });
EM_JS(void, PageAudioOpen, (int rate), { Module["page"].audioOpen(rate); });
EM_JS(void, PageAudioClose, (), { Module["page"].audioClose(); });

// The source the page pulls from while a device plays.
AudioSource playing_source = nullptr;

class PageAudioDevice : public AudioDevice {
 public:
  ~PageAudioDevice() override { close(); }

  void init() override { available_ = PageAudioAvailable() != 0; }

  bool play(int rate, AudioSource source) override {
    if (!available_ || playing_source) return false;
    playing_source = source;
    PageAudioOpen(rate);
    return true;
  }

  // The page runs the program and pulls the sound on one thread: the
  // source is never called while the program is in the middle of a change.
  void lock() override {}
  void unlock() override {}

  void pause() override {
    if (!playing_source) return;
    playing_source = nullptr;
    PageAudioClose();
  }

  void close() override { pause(); }

 private:
  bool available_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> CreatePageAudioDevice() { return std::make_unique<PageAudioDevice>(); }

// The page asks for `count` samples at `out`; 0 when nothing plays (the
// samples are then left as they were).
extern "C" EMSCRIPTEN_KEEPALIVE int zovar_audio_pull(int16_t* out, int count) {
  if (!playing_source || count <= 0) return 0;
  playing_source(out, static_cast<size_t>(count));
  return 1;
}
