// MiniMod: the music player the intro calls through four operations.  It
// plays a four-channel module in the background while the program goes on.
// Here it is a small layer over libxmp, with the sound going to the host's
// default audio output; every output device index plays there.
#pragma once

#include <cstdint>
#include <string>

// The values of the status ModPlay hands back.
constexpr uint16_t kModPlaying = 0;
constexpr uint16_t kModFileError = 1;  // missing, unreadable or short
constexpr uint16_t kModAlreadyPlaying = 2;
constexpr uint16_t kModOutOfMemory = 4;

// The song-end mode that plays on from position 0 at the song's end,
// without end.  With any other mode the music falls silent once the song
// has played through.
constexpr uint16_t kModLoopFromStart = 4;

// Finds out whether the host has an audio output; comes before the rest.
void ModInit();

// The four channel volumes, 0 to 255 (255 full).  They start at 0.
void ModSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4);

// Loads the whole module from the DOS file `file_name` and starts playing
// it at `mix_rate` samples a second.  `slides_off` 1 switches the module's
// volume slides off.  With a status other than 0 nothing was started.
void ModPlay(uint16_t& status, uint16_t device, uint16_t mix_rate, uint16_t slides_off,
             uint16_t song_end_mode, const std::string& file_name);

// Stops the sound and frees the module; all playing has ended when it
// returns.  Does nothing when nothing plays, so it may run twice (once in
// the intro's sequence, once at the program's end), and never throws:
// memory running out while the music is written to --audio-out only loses
// that file, with a line on the error output.
void ModStop() noexcept;
