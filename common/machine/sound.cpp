// The sound service: the music player's mixer played through the host's
// audio device, and every sample mixed handed to the run's sound sinks.
#include "pc.h"

#include <new>
#include <vector>

namespace pc {
namespace {

// Hands samples just mixed to the sound sinks: they follow each other at
// the mixing rate from the music's start.
void HandOut(const int16_t* samples, size_t count) {
  SoundState& sound = machine->sound;
  const int64_t first_ns =
      sound.started_ms * kNsPerMs +
      static_cast<int64_t>(sound.produced * kNsPerSecond / static_cast<uint64_t>(sound.rate));
  sound.produced += count;
  for (SoundSink* sink : sound.sinks) sink->audio(samples, count, sound.rate, first_ns);
}

// Called by the audio device on its own thread.
void PullSamples(int16_t* samples, size_t count) {
  machine->sound.mixer(samples, count);
  HandOut(samples, count);
}

// Silent play: mixes exactly what would have played up to that moment of
// the run's clock (in whole milliseconds, as the music's start is), when a
// sound sink keeps it.  False when memory runs out.
bool MixSilentPlay(SoundState& sound, int64_t ns) noexcept {
  if (sound.sinks.empty()) return true;
  const int64_t elapsed_ms = ns / kNsPerMs - sound.started_ms;
  const uint64_t due =
      elapsed_ms > 0 ? static_cast<uint64_t>(elapsed_ms) * static_cast<uint64_t>(sound.rate) / 1000 : 0;
  if (due <= sound.produced) return true;
  const size_t count = static_cast<size_t>(due - sound.produced);
  try {
    std::vector<int16_t> samples(count);
    sound.mixer(samples.data(), count);
    HandOut(samples.data(), count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void MixSilentSound(int64_t ns) {
  SoundState& sound = machine->sound;
  if (!sound.playing || sound.live) return;
  // Memory running out here leaves the rest to the end, which says so.
  MixSilentPlay(sound, ns);
}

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
  sound.produced = 0;
  sound.started_ms = static_cast<int64_t>(ClockMilliseconds());
  sound.playing = true;
  for (SoundSink* sink : sound.sinks) sink->sound_started(rate);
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
  } else {
    complete = MixSilentPlay(sound, Now());
  }
  for (SoundSink* sink : sound.sinks) sink->sound_stopped(complete);
}
