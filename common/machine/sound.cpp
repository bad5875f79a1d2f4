// The sound service: the music player's mixer played through the host's
// audio device, and what played kept for --audio-out.
#include "pc.h"
#include "wav_file.h"

#include <cstdio>
#include <new>
#include <vector>

namespace pc {
namespace {

// Called by the audio device on its own thread.
void PullSamples(int16_t* samples, size_t count) {
  SoundState& sound = machine->sound;
  sound.mixer(samples, count);
  if (sound.recording) sound.recorded.insert(sound.recorded.end(), samples, samples + count);
}

// Silent play: mixes now exactly what would have played so far.  False
// when memory runs out.
bool MixSilentPlay(SoundState& sound) noexcept {
  try {
    const int64_t elapsed_ms = static_cast<int64_t>(ClockMilliseconds()) - sound.started_ms;
    sound.recorded.resize(static_cast<size_t>(elapsed_ms * sound.rate / 1000));
    sound.mixer(sound.recorded.data(), sound.recorded.size());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Writes what played to --audio-out.  Memory running out loses only that
// file, with a line on the error output.
void WriteRecording(Machine& m, bool complete) noexcept {
  SoundState& sound = m.sound;
  bool written = false;
  bool out_of_memory = !complete;
  if (complete) {
    try {
      written = WriteWavFile(m.options.audio_out, sound.recorded, sound.rate);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  }
  std::vector<int16_t>().swap(sound.recorded);
  if (written) return;
  const char* what = out_of_memory ? "not enough memory to write the music" : "cannot write the music";
  try {
    std::fprintf(stderr, "%s: %s to %s\n", m.program_name.c_str(), what, QuoteForMessage(m.options.audio_out).c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s\n", m.program_name.c_str(), what);
  }
}

}  // namespace

void CloseSound() {
  Machine& m = *machine;
  if (m.audio) m.audio->close();
}

}  // namespace pc

using namespace pc;

void InitSound() {
  if (machine->audio) machine->audio->init();
}

void StartSound(int rate, SoundMixer mixer) {
  Machine& m = *machine;
  SoundState& sound = m.sound;
  if (sound.playing) return;
  sound.rate = rate;
  sound.mixer = mixer;
  sound.recording = !m.options.audio_out.empty();
  sound.recorded.clear();
  sound.started_ms = static_cast<int64_t>(ClockMilliseconds());
  sound.playing = true;
  sound.live = m.audio && m.audio->play(rate, PullSamples);
}

void LockSound() {
  Machine& m = *machine;
  if (m.sound.live) m.audio->lock();
}

void UnlockSound() {
  Machine& m = *machine;
  if (m.sound.live) m.audio->unlock();
}

void StopSound() noexcept {
  Machine& m = *machine;
  SoundState& sound = m.sound;
  if (!sound.playing) return;
  // Stopped from here on: a second call, such as the one at the program's
  // end after a stop cut short, finds nothing left to do.
  sound.playing = false;
  bool complete = true;
  if (sound.live) {
    // The device stops pulling at once; it gives the output back after the
    // run, which can take the host's libraries a while.
    m.audio->pause();
    sound.live = false;
  } else if (sound.recording) {
    complete = MixSilentPlay(sound);
  }
  if (sound.recording) {
    sound.recording = false;
    WriteRecording(m, complete);
  }
}
