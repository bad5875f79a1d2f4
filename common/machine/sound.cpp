// The sound service: the music player's mixer played through the host's
// audio device, and what played kept for --audio-out.
#include "pc.h"
#include "wav_file.h"

#include <cstdio>

namespace pc {
namespace {

// Called by the audio device on its own thread.
void PullSamples(int16_t* samples, size_t count) {
  SoundState& sound = machine->sound;
  sound.mixer(samples, count);
  if (sound.recording) sound.recorded.insert(sound.recorded.end(), samples, samples + count);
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

void StopSound() {
  Machine& m = *machine;
  SoundState& sound = m.sound;
  if (!sound.playing) return;
  if (sound.live) {
    // The device stops pulling at once; it gives the output back after the
    // run, which can take the host's libraries a while.
    m.audio->pause();
  } else if (sound.recording) {
    // Silent play: mix now exactly what would have played so far.
    const int64_t elapsed_ms = static_cast<int64_t>(ClockMilliseconds()) - sound.started_ms;
    sound.recorded.resize(static_cast<size_t>(elapsed_ms * sound.rate / 1000));
    sound.mixer(sound.recorded.data(), sound.recorded.size());
  }
  sound.playing = false;
  sound.live = false;
  if (sound.recording) {
    sound.recording = false;
    if (!WriteWavFile(m.options.audio_out, sound.recorded, sound.rate)) {
      std::fprintf(stderr, "%s: cannot write the music to %s\n", m.program_name.c_str(),
                   QuoteForMessage(m.options.audio_out).c_str());
    }
    sound.recorded = {};
  }
}
