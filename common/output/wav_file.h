// The WAV file of --audio-out: the music that played, written on the host
// so that it can be heard (and checked) after the run.  The sound sink that
// keeps the music and writes it is made by CreateWavOutput
// (host_displays.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 16-bit mono PCM samples at `rate` samples a second, whole or not
// at all (output_file.h).  Returns false with `error` set (the system's
// reason) when the file cannot be written; whatever had its name is then
// as it was.
bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error);
