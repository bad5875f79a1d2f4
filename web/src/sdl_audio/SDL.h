// The part of SDL's audio interface the music player uses, for the web
// build, where the page's audio output (page_audio.cpp) stands in for
// SDL's: the player asks for a device, and the page pulls the samples
// through the player's callback as Web Audio needs them.
#pragma once

#include <cstdint>

using Uint8 = uint8_t;
using Uint16 = uint16_t;
using Uint32 = uint32_t;
using SDL_AudioDeviceID = Uint32;
using SDL_AudioFormat = Uint16;
using SDL_AudioCallback = void (*)(void* userdata, Uint8* stream, int len);

constexpr Uint32 SDL_INIT_AUDIO = 0x10;
constexpr Uint32 SDL_INIT_VIDEO = 0x20;
constexpr SDL_AudioFormat AUDIO_S16SYS = 0x8010;

struct SDL_AudioSpec {
  int freq = 0;
  SDL_AudioFormat format = 0;
  Uint8 channels = 0;
  Uint8 silence = 0;
  Uint16 samples = 0;
  Uint16 padding = 0;
  Uint32 size = 0;
  SDL_AudioCallback callback = nullptr;
  void* userdata = nullptr;
};

int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
Uint32 SDL_WasInit(Uint32 flags);
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes);
void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on);
void SDL_LockAudioDevice(SDL_AudioDeviceID dev);
void SDL_UnlockAudioDevice(SDL_AudioDeviceID dev);
void SDL_CloseAudioDevice(SDL_AudioDeviceID dev);
