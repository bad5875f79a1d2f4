// Writing the music that played to a WAV file on the host, so that it can
// be heard (and checked) after the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 16-bit mono PCM samples at `rate` samples a second.  Returns false
// when the file cannot be written.
bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, int rate);
