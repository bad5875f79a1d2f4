// The sound service: the music player's mixer played through the host's
// audio device, and what played kept for --audio-out.
#include "pc.h"
#include "wav_file.h"

#include <cstdio>
#include <new>
#include <vector>

namespace pc {
namespace {

// Hands samples just mixed to the recorder: they follow each other at the
// mixing rate from the music's start.
void TellRecorder(const int16_t* samples, size_t count) {
  Machine& m = *machine;
  SoundState& sound = m.sound;
  const int64_t first_ns =
      sound.started_ms * kNsPerMs +
      static_cast<int64_t>(sound.produced * kNsPerSecond / static_cast<uint64_t>(sound.rate));
  sound.produced += count;
  if (m.recorder) m.recorder->audio(samples, count, sound.rate, first_ns);
}

// Called by the audio device on its own thread.
void PullSamples(int16_t* samples, size_t count) {
  SoundState& sound = machine->sound;
  sound.mixer(samples, count);
  if (sound.recording) sound.recorded.insert(sound.recorded.end(), samples, samples + count);
  TellRecorder(samples, count);
}

// Silent play: mixes exactly what would have played up to that moment of
// the run's clock (in whole milliseconds, as the music's start is), when
// --audio-out or the recorder keeps it.  False when memory runs out.
bool MixSilentPlay(SoundState& sound, int64_t ns) noexcept {
  if (!sound.recording && !machine->recorder) return true;
  const int64_t elapsed_ms = ns / kNsPerMs - sound.started_ms;
  const uint64_t due =
      elapsed_ms > 0 ? static_cast<uint64_t>(elapsed_ms) * static_cast<uint64_t>(sound.rate) / 1000 : 0;
  if (due <= sound.produced) return true;
  const size_t count = static_cast<size_t>(due - sound.produced);
  try {
    if (sound.recording) {
      sound.recorded.resize(sound.recorded.size() + count);
      int16_t* samples = sound.recorded.data() + sound.recorded.size() - count;
      sound.mixer(samples, count);
      TellRecorder(samples, count);
    } else {
      std::vector<int16_t> samples(count);
      sound.mixer(samples.data(), count);
      TellRecorder(samples.data(), count);
    }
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
  std::string error;
  if (complete) {
    try {
      written = WriteWavFile(m.options.audio_out, sound.recorded, sound.rate, error);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  }
  std::vector<int16_t>().swap(sound.recorded);
  if (written) return;
  const char* what = out_of_memory ? "not enough memory to write the music" : "cannot write the music";
  try {
    std::fprintf(stderr, "%s: %s to %s%s%s\n", m.program_name.c_str(), what,
                 QuoteForMessage(m.options.audio_out).c_str(), error.empty() ? "" : ": ", error.c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s\n", m.program_name.c_str(), what);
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
  sound.recording = !m.options.audio_out.empty();
  sound.recorded.clear();
  sound.produced = 0;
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
    complete = MixSilentPlay(sound, Now());
  }
  if (sound.recording) {
    sound.recording = false;
    WriteRecording(m, complete);
  }
}
