// The music player over libxmp.  The module is read whole through the DOS
// file services, checked against the sizes its own header gives, handed to
// libxmp and mixed frame by frame: on the host's audio thread when an
// output is open, and otherwise (always on the headless display) only when
// the music is stopped, for exactly the span of the run's clock it played.
#include "minimod.h"

#include <SDL.h>
#include <xmp.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "host.h"
#include "machine.h"
#include "wav_file.h"

namespace {

constexpr int kChannels = 4;

// The channel volumes of ModSetVolumes, 0 to 255.
uint8_t channel_volumes[kChannels] = {0, 0, 0, 0};

bool audio_subsystem = false;   // SDL audio is initialised

// The playing module.
xmp_context context = nullptr;
bool playing = false;
bool loop_from_start = false;
bool song_over = false;        // the song ended and does not loop
int passes_seen = 0;           // libxmp's loop count at the last frame
int rate = 0;
SDL_AudioDeviceID device = 0;
uint64_t started_ms = 0;
uint64_t produced = 0;         // samples handed out since the music started

// The frame libxmp mixed last and how much of it was handed out.
std::vector<int16_t> frame;
size_t frame_used = 0;

// What played, kept for --audio-out.
bool recording = false;
std::vector<int16_t> recorded;

// On the terminal display the terminal is the screen, and what the audio
// libraries write to the error output (ALSA names every sound card it does
// not find) would land in the picture.  While they start and stop, that
// output goes to a file kept aside, written out once the program has ended
// and the terminal is given back.
std::FILE* held_messages = nullptr;
int error_output = -1;  // the real error output while it is diverted

void WriteHeldMessages() {
  if (!held_messages) return;
  std::rewind(held_messages);
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, held_messages)) > 0) std::fwrite(block, 1, got, stderr);
  std::fclose(held_messages);
  held_messages = nullptr;
}

// True when the error output would write over the terminal display: a
// real-time run with no window open and the error output a terminal.
bool ErrorOutputOnScreen() {
  return RealTimeClock() && SDL_WasInit(SDL_INIT_VIDEO) == 0 && isatty(STDERR_FILENO);
}

void HoldLibraryMessages() {
  if (error_output >= 0 || !ErrorOutputOnScreen()) return;
  if (!held_messages) {
    held_messages = std::tmpfile();
    if (!held_messages) return;
    std::atexit(WriteHeldMessages);
  }
  std::fflush(stderr);
  error_output = dup(STDERR_FILENO);
  if (error_output >= 0) dup2(fileno(held_messages), STDERR_FILENO);
}

void ReleaseLibraryMessages() {
  if (error_output < 0) return;
  std::fflush(stderr);
  dup2(error_output, STDERR_FILENO);
  close(error_output);
  error_output = -1;
}

// Module tags of the 31-instrument layout and their channel counts.
int ChannelsOfTag(const uint8_t* tag) {
  const std::string text(reinterpret_cast<const char*>(tag), 4);
  if (text == "M.K." || text == "M!K!" || text == "M&K!" || text == "FLT4" ||
      text == "4CHN" || text == "N.T.") {
    return 4;
  }
  if (text == "FLT8" || text == "OKTA" || text == "CD81") return 8;
  if (text[1] == 'C' && text[2] == 'H' && text[3] == 'N' && text[0] >= '1' && text[0] <= '9') {
    return text[0] - '0';
  }
  if (text[2] == 'C' && (text[3] == 'H' || text[3] == 'N') && text[0] >= '1' && text[0] <= '9' &&
      text[1] >= '0' && text[1] <= '9') {
    return (text[0] - '0') * 10 + (text[1] - '0');
  }
  return 0;
}

// True when a module of the 31-instrument layout holds fewer bytes than its
// header says: the header, every pattern up to the highest one in the order
// table, and every instrument's sample data.  libxmp would play such a file
// with the missing part as silence, or not safely at all.
bool ShorterThanHeader(const std::vector<uint8_t>& module) {
  if (module.size() < 1084) return false;   // another layout: libxmp decides
  const int channels = ChannelsOfTag(&module[1080]);
  if (channels == 0) return false;
  int highest = 0;
  for (int i = 0; i < 128; ++i) highest = std::max<int>(highest, module[952 + i]);
  uint64_t expected = 1084 + static_cast<uint64_t>(highest + 1) * 64 * channels * 4;
  for (int slot = 0; slot < 31; ++slot) {
    const uint8_t* record = &module[20 + slot * 30];
    expected += 2u * ((record[22] << 8) | record[23]);
  }
  return module.size() < expected;
}

// Reads the whole file through DOS.  Returns the status: 0, 1 or 4.
uint16_t ReadModuleFile(const std::string& file_name, std::vector<uint8_t>& module) {
  int handle = -1;
  if (DosOpenRead(file_name, handle) != 0) return kModFileError;
  uint16_t status = kModPlaying;
  try {
    uint8_t block[16384];
    size_t got = 0;
    do {
      if (DosRead(handle, block, sizeof block, got) != 0) {
        status = kModFileError;
        break;
      }
      module.insert(module.end(), block, block + got);
    } while (got > 0);
  } catch (const std::bad_alloc&) {
    status = kModOutOfMemory;
  }
  DosClose(handle);
  return status;
}

// Switches the volume slides of the loaded module off: plain slides go,
// and the slides combined with a portamento or vibrato keep only those.
void RemoveVolumeSlides() {
  xmp_module_info info;
  xmp_get_module_info(context, &info);
  for (int t = 0; t < info.mod->trk; ++t) {
    xmp_track* track = info.mod->xxt[t];
    if (!track) continue;
    for (int r = 0; r < track->rows; ++r) {
      xmp_event& event = track->event[r];
      if (event.fxt == 0x0A) {
        event.fxt = event.fxp = 0;
      } else if (event.fxt == 0x05 || event.fxt == 0x06) {
        event.fxt = event.fxt == 0x05 ? 0x03 : 0x04;
        event.fxp = 0;
      }
    }
  }
}

void ApplyChannelVolumes() {
  for (int c = 0; c < kChannels; ++c) {
    xmp_channel_vol(context, c, (channel_volumes[c] * 100 + 128) / 256);
  }
}

// Mixes the next frame of the song into `frame`.  At the song's end the
// song starts again from position 0 (libxmp by itself would go on at the
// module's restart position), or falls silent when it does not loop.
void MixFrame() {
  xmp_frame_info info;
  if (!song_over && xmp_play_frame(context) == 0) {
    xmp_get_frame_info(context, &info);
    if (info.loop_count != passes_seen) {
      passes_seen = info.loop_count;
      if (loop_from_start) {
        xmp_set_position(context, 0);
        if (xmp_play_frame(context) == 0) {
          xmp_get_frame_info(context, &info);
        } else {
          song_over = true;
        }
      } else {
        song_over = true;
      }
    }
  } else {
    song_over = true;
  }
  if (song_over) {
    // A frame of silence as long as a frame at the default tempo.
    frame.assign(rate / 50, 0);
  } else {
    const int16_t* samples = static_cast<const int16_t*>(info.buffer);
    frame.assign(samples, samples + info.buffer_size / 2);
  }
  frame_used = 0;
}

// Hands out the next `count` samples of the music.
void MixMusic(int16_t* out, size_t count) {
  while (count > 0) {
    if (frame_used == frame.size()) MixFrame();
    const size_t take = std::min(count, frame.size() - frame_used);
    std::memcpy(out, frame.data() + frame_used, take * sizeof(int16_t));
    frame_used += take;
    out += take;
    count -= take;
  }
}

// The moment of the run's clock at which the next sample is heard: the
// samples follow each other at the mixing rate from the music's start.
int64_t NextSampleNs() {
  return static_cast<int64_t>(started_ms) * 1000000 + static_cast<int64_t>(produced * 1000000000 / rate);
}

// Hands out the next `count` samples of the music to the host and to the
// recording of --audio-out.
void ProduceMusic(int16_t* samples, size_t count) {
  MixMusic(samples, count);
  if (recording) recorded.insert(recorded.end(), samples, samples + count);
  HostAudioProduced(samples, count, rate, NextSampleNs());
  produced += count;
}

void AudioCallback(void*, Uint8* stream, int bytes) {
  ProduceMusic(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2);
}

// Silent play: mixes what would have played up to that moment, when
// someone keeps it (--audio-out, or the host's outputs as they ask).
void MixSilentUntil(int64_t ns) {
  const uint64_t ms = static_cast<uint64_t>(ns / 1000000);
  const uint64_t due = ms > started_ms ? (ms - started_ms) * rate / 1000 : 0;
  if (due <= produced || (!recording && !HostKeepsSound())) return;
  std::vector<int16_t> samples(due - produced);
  ProduceMusic(samples.data(), samples.size());
}

// Opens the host's default audio output; 0 when there is none.
SDL_AudioDeviceID OpenOutput() {
  if (!audio_subsystem) return 0;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = AudioCallback;
  SDL_AudioSpec got{};
  HoldLibraryMessages();
  const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  ReleaseLibraryMessages();
  return opened;
}

void FreeModule() {
  if (!context) return;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  context = nullptr;
  frame.clear();
  frame_used = 0;
}

}  // namespace

void ModInit() {
  // The headless display keeps to the emulated clock and opens no output.
  if (RealTimeClock() && !audio_subsystem) {
    HoldLibraryMessages();
    audio_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ReleaseLibraryMessages();
  }
}

void ModSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4) {
  if (device) SDL_LockAudioDevice(device);
  channel_volumes[0] = channel1;
  channel_volumes[1] = channel2;
  channel_volumes[2] = channel3;
  channel_volumes[3] = channel4;
  if (playing) ApplyChannelVolumes();
  if (device) SDL_UnlockAudioDevice(device);
}

void ModPlay(uint16_t& status, uint16_t /*device*/, uint16_t mix_rate, uint16_t slides_off,
             uint16_t song_end_mode, const std::string& file_name) {
  if (playing) {
    status = kModAlreadyPlaying;
    return;
  }
  std::vector<uint8_t> module;
  status = ReadModuleFile(file_name, module);
  if (status != kModPlaying) return;
  if (ShorterThanHeader(module)) {
    status = kModFileError;
    return;
  }
  context = xmp_create_context();
  if (!context) {
    status = kModOutOfMemory;
    return;
  }
  errno = 0;
  const int loaded = xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size()));
  if (loaded != 0) {
    status = (loaded == -XMP_ERROR_SYSTEM && errno == ENOMEM) ? kModOutOfMemory : kModFileError;
    xmp_free_context(context);
    context = nullptr;
    return;
  }
  rate = mix_rate;
  if (xmp_start_player(context, rate, XMP_FORMAT_MONO) != 0) {
    status = kModOutOfMemory;
    xmp_release_module(context);
    xmp_free_context(context);
    context = nullptr;
    return;
  }
  if (slides_off == 1) RemoveVolumeSlides();
  ApplyChannelVolumes();
  loop_from_start = song_end_mode == kModLoopFromStart;
  song_over = false;
  passes_seen = 0;
  recording = !AudioOutputPath().empty();
  recorded.clear();
  started_ms = ClockMilliseconds();
  produced = 0;
  playing = true;
  // However the program ends, the music ends with it.
  AtProgramEnd(ModStop);
  // Without an output the music plays on in silence.
  device = OpenOutput();
  if (device) {
    SDL_PauseAudioDevice(device, 0);
  } else {
    HostSetSilentMixer(MixSilentUntil);
  }
}

void ModStop() {
  if (!playing) return;
  if (device) {
    // Closing the output waits for the audio thread to leave the mixer.
    HoldLibraryMessages();
    SDL_CloseAudioDevice(device);
    ReleaseLibraryMessages();
    device = 0;
  } else {
    // Silent play: mix now exactly what would have played so far.
    MixSilentUntil(static_cast<int64_t>(ClockMilliseconds()) * 1000000);
    HostSetSilentMixer(nullptr);
  }
  playing = false;
  FreeModule();
  if (recording) {
    recording = false;
    if (!WriteWavFile(AudioOutputPath(), recorded, rate)) {
      std::fprintf(stderr, "%s: cannot write the music to %s\n", ProgramName().c_str(),
                   AudioOutputPath().c_str());
    }
    recorded = {};
  }
  if (audio_subsystem) {
    HoldLibraryMessages();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ReleaseLibraryMessages();
    audio_subsystem = false;
  }
}
