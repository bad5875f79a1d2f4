// What the displays and outputs are asked for by the host options: how the
// window scales, the terminal's colours, the files a run leaves behind and
// the recording.  The runtime reads them (host_options.h); the machine
// never sees them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// How the window's picture fills the window (--scale).
enum class ScaleMode {
  kFit,      // the largest 4:3 picture that fits, at any size
  kInteger,  // 400 lines times the largest whole factor that fits
  kStretch,  // the whole window, the aspect ignored
};

// The colours the terminal display sends (--colors).
enum class TerminalColours {
  kAuto,    // by what the environment says the terminal shows
  kDirect,  // 24-bit colour
  k256,     // the 256-colour palette: 16 colours, the 6x6x6 cube, 24 greys
  k16,      // the 16 ANSI colours
};

// What a run leaves behind ("" for none), each name already taken from the
// directory the program was started in: as it ends, and the music each
// time it stops.
struct OutputSettings {
  std::string snapshot;             // --snapshot
  std::string tall_snapshot;        // --tall-snapshot
  bool tall_snapshot_trim = false;  // the tall picture ends with its last drawn row
  std::string dump;                 // --dump
  std::string audio_out;            // --audio-out: the music, as it plays
};

// --record=FILE: the run kept as a video with its sound.
struct RecordSettings {
  std::string path;           // "" for none
  int width = 0, height = 0;  // --record-size; 0: the format's own frame size
  int64_t from_ms = 0;        // --record-from, --record-to: the span of the
  int64_t to_ms = -1;         // run's clock kept (-1: until the run ends)
  // The rate of the music the program plays (0: it plays none); the
  // runtime sets it from what the program says, not an option.
  int sound_rate = 0;
  // The recording's tags (title, artist, comment, date), in UTF-8: what
  // ombrisk's render knows of a piece from its SAUCE record.
  std::vector<std::pair<std::string, std::string>> metadata;
};
