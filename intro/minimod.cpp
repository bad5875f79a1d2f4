// The music player over libxmp.  The module is read whole through the DOS
// file services, checked against the sizes its own header gives, handed to
// libxmp and mixed frame by frame for the machine's sound output.
#include "minimod.h"

#include <xmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "machine.h"

namespace {

constexpr int kChannels = 4;

// The channel volumes of ModSetVolumes, 0 to 255.
uint8_t channel_volumes[kChannels] = {0, 0, 0, 0};

// The playing module.
xmp_context context = nullptr;
bool playing = false;
bool loop_from_start = false;
bool song_over = false;  // the song ended and does not loop
int rate = 0;

// The frame libxmp mixed last and how much of it was handed out.
std::vector<int16_t> frame;
size_t frame_used = 0;

// Module tags of the 31-instrument layout and their channel counts.
int ChannelsOfTag(const uint8_t* tag) {
  const std::string text(reinterpret_cast<const char*>(tag), 4);
  if (text == "M.K." || text == "M!K!" || text == "M&K!" || text == "FLT4" || text == "4CHN" ||
      text == "N.T.") {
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
  if (module.size() < 1084) return false;  // another layout: libxmp decides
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

// Past the song's last position libxmp goes on at the module's restart
// byte; with it set to 0 the song starts again from its first position.
// A position jump (effect Bxx) still goes where it says, and one past the
// song's end, like the end itself, leads back to position 0.
void PlayOnFromPositionZero() {
  xmp_module_info info;
  xmp_get_module_info(context, &info);
  info.mod->rst = 0;
}

void ApplyChannelVolumes() {
  for (int c = 0; c < kChannels; ++c) {
    xmp_channel_vol(context, c, (channel_volumes[c] * 100 + 128) / 256);
  }
}

// Mixes the next frame of the song into `frame`.  When the song does not
// loop it falls silent once libxmp has played it through.
void MixFrame() {
  xmp_frame_info info;
  if (!song_over && xmp_play_frame(context) == 0) {
    xmp_get_frame_info(context, &info);
    if (!loop_from_start && info.loop_count > 0) song_over = true;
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

void ModInit() { InitSound(); }

void ModSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4) {
  LockSound();
  channel_volumes[0] = channel1;
  channel_volumes[1] = channel2;
  channel_volumes[2] = channel3;
  channel_volumes[3] = channel4;
  if (playing) ApplyChannelVolumes();
  UnlockSound();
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
  if (loop_from_start) PlayOnFromPositionZero();
  song_over = false;
  playing = true;
  // However the program ends, the music ends with it.
  AtProgramEnd(ModStop);
  StartSound(rate, MixMusic);
}

void ModStop() noexcept {
  if (!playing) return;
  // Stopped from here on: a second call, such as the one at the program's
  // end after a stop cut short, finds nothing left to do.
  playing = false;
  // The sound output has stopped calling the mixer when StopSound returns,
  // and the music is written to --audio-out.
  StopSound();
  FreeModule();
}
