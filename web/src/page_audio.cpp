// The page's audio output: one mono stream at the player's rate, played by
// Web Audio (which resamples it to the sound card's rate).  The page pulls
// the samples through the player's callback whenever Web Audio needs
// more, and in time with the real clock while the browser holds the sound
// back (until the user's first click or key), so that the music keeps its
// place in the intro either way.
#include <emscripten.h>

#include <cstdint>

#include "SDL.h"

namespace {

SDL_AudioSpec spec;
bool open = false;

EM_JS(int, PageAudioAvailable, (), { return Module["page"].audioAvailable() ? 1 : 0; });
EM_JS(void, PageAudioOpen, (int rate), { Module["page"].audioOpen(rate); });
EM_JS(void, PageAudioStart, (), { Module["page"].audioStart(); });
EM_JS(void, PageAudioClose, (), { Module["page"].audioClose(); });

}  // namespace

int SDL_InitSubSystem(Uint32 flags) { return (flags & SDL_INIT_AUDIO) && !PageAudioAvailable() ? -1 : 0; }
void SDL_QuitSubSystem(Uint32) {}
// The page counts as a window: what the audio side writes to the error
// output goes to the browser's console, never over the picture.
Uint32 SDL_WasInit(Uint32 flags) { return flags & SDL_INIT_VIDEO; }

SDL_AudioDeviceID SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int) {
  if (open || !desired || desired->format != AUDIO_S16SYS || desired->channels != 1) return 0;
  spec = *desired;
  if (obtained) *obtained = spec;
  open = true;
  PageAudioOpen(spec.freq);
  return 1;
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID, int pause_on) {
  if (open && !pause_on) PageAudioStart();
}

// The page runs the program and the audio on one thread: the callback
// never runs while the player is in the middle of a change.
void SDL_LockAudioDevice(SDL_AudioDeviceID) {}
void SDL_UnlockAudioDevice(SDL_AudioDeviceID) {}

void SDL_CloseAudioDevice(SDL_AudioDeviceID) {
  if (!open) return;
  open = false;
  PageAudioClose();
}

// The page asks for `count` samples at `out`; false once the output is
// closed.
extern "C" EMSCRIPTEN_KEEPALIVE int zovar_audio_pull(int16_t* out, int count) {
  if (!open || !spec.callback) return 0;
  spec.callback(spec.userdata, reinterpret_cast<Uint8*>(out), count * 2);
  return 1;
}
