/*
 * Builds a complete mono 16-bit PCM WAV image in memory, header then samples, and hands it to an
 * OutputFile in a single write followed by a commit.
 */
#include "wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output_file.h"

namespace {

// Lowest byte first, whatever the host's byte order: 0x1234 in 2 bytes gives 34 12.
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, int rate,
                  std::string& error) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, so 100 samples
  // give 236.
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
  // The vector now holds the samples too; a short write returns before Commit.
  if (std::fwrite(header.data(), 1, header.size(), file.Stream()) != header.size()) {
    error = std::strerror(errno);
    return false;
  }
  return file.Commit(error);
}
