#include "wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "host_displays.h"
#include "output_file.h"

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Keeps the samples of one stretch of music, from its start to its stop,
// and writes them then.  The samples come from the audio device's thread
// while an audio output plays; the start and the stop come from the
// program's, while the device pulls nothing.
class WavOutput : public SoundSink {
 public:
  explicit WavOutput(std::string path) : path_(std::move(path)) {}

  void sound_started(int rate) override {
    rate_ = rate;
    samples_.clear();
    out_of_memory_ = false;
  }

  void audio(const int16_t* samples, size_t count, int /*rate*/, int64_t /*first_ns*/) override {
    if (out_of_memory_) return;
    try {
      samples_.insert(samples_.end(), samples, samples + count);
    } catch (const std::bad_alloc&) {
      std::vector<int16_t>().swap(samples_);
      out_of_memory_ = true;
    }
  }

  // Memory running out loses only this file, with a line on the error
  // output.
  void sound_stopped(bool complete) noexcept override {
    bool written = false;
    bool out_of_memory = out_of_memory_ || !complete;
    std::string error;
    if (!out_of_memory) {
      try {
        written = WriteWavFile(path_, samples_, rate_, error);
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    }
    std::vector<int16_t>().swap(samples_);
    out_of_memory_ = false;
    if (written) return;
    const char* what = out_of_memory ? "not enough memory to write the music" : "cannot write the music";
    const char* name = ProgramName().c_str();
    try {
      std::fprintf(stderr, "%s: %s to %s%s%s\n", name, what, QuoteForMessage(path_).c_str(),
                   error.empty() ? "" : ": ", error.c_str());
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "%s: %s\n", name, what);
    }
  }

 private:
  const std::string path_;
  int rate_ = 0;
  std::vector<int16_t> samples_;
  bool out_of_memory_ = false;  // samples were lost since the start
};

}  // namespace

std::unique_ptr<SoundSink> CreateWavOutput(const std::string& path) {
  return std::make_unique<WavOutput>(path);
}

bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, int rate,
                  std::string& error) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  PutLittle(header, 36 + data_bytes, 4);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittle(header, 16, 4);  // format block size
  PutLittle(header, 1, 2);   // PCM
  PutLittle(header, 1, 2);   // one channel
  PutLittle(header, rate, 4);
  PutLittle(header, rate * 2, 4);  // bytes a second
  PutLittle(header, 2, 2);         // bytes a sample frame
  PutLittle(header, 16, 2);        // bits a sample
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  PutLittle(header, data_bytes, 4);
  for (int16_t sample : samples) PutLittle(header, static_cast<uint16_t>(sample), 2);
  OutputFile file;
  if (!file.Open(path, error)) return false;
  if (std::fwrite(header.data(), 1, header.size(), file.Stream()) != header.size()) {
    error = std::strerror(errno);
    return false;
  }
  return file.Commit(error);
}
