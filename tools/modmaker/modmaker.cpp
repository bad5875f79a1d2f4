// Builds the package's own music module from a readable tune file: the
// instruments are synthesised here, the patterns are read from the tune,
// and the result is a four-channel module in the Amiga tracker layout
// (31 instrument slots, format tag "M.K.").
// Usage: zovar_modmaker TUNE_FILE OUTPUT_FILE
//
// The tune file is line based; lines starting with '#' are comments.
//   title TEXT                      the song title (up to 20 characters)
//   instrument N RECIPE VOLUME NAME  slot N (1-31) synthesised by RECIPE
//   alias WORD TOKEN                 WORD stands for TOKEN in note lines
//   order P P P ...                  the pattern number at each position
//   pattern P                        starts pattern P
//   chC TOKENS / chC*R TOKENS        rows of channel C (1-4), R times over
// Every channel of a pattern must add up to exactly 64 rows.  A token is
// one row: "." empty; "off" silences the channel (volume 0); a note such
// as "C-2", "A#1" with an optional ":I" instrument and "!EPP" effect
// (three hex digits), or an effect alone ("!A02"); "*N" after a token
// repeats it N times.  A note without ":I" takes the channel's last one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kSlots = 31;
// The playback rate of a sample at note C-2, the rate the instruments are
// synthesised for.
constexpr double kSampleRate = 8287.0;
constexpr double kPi = 3.14159265358979323846;

struct Cell {
  int period = 0;
  int instrument = 0;
  int effect = 0;  // command << 8 | parameter
};

struct Instrument {
  std::string name;
  int volume = 0;
  std::vector<int8_t> data;
  int repeat_start = 0;   // in bytes
  int repeat_length = 2;  // in bytes; 2 means no repeat
};

struct Song {
  std::string title;
  std::array<Instrument, kSlots> instruments;
  std::map<std::string, std::string> aliases;
  std::vector<int> order;
  std::map<int, std::array<std::vector<Cell>, kChannels>> patterns;
};

// ProTracker periods of the notes C-1 to B-3, finetune 0.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

std::string file_name;
int line_number = 0;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", file_name.c_str(), line_number, message.c_str());
  std::exit(1);
}

// A deterministic noise source, so that every build makes the same file.
uint32_t noise_state = 0x2F6E2B1;
double Noise() {
  noise_state = noise_state * 1664525u + 1013904223u;
  return static_cast<double>(noise_state >> 8) / 8388608.0 - 1.0;
}

int8_t ToSample(double value) {
  const double scaled = std::round(std::clamp(value, -1.0, 1.0) * 127.0);
  return static_cast<int8_t>(scaled);
}

// A bass drum: a sine whose pitch falls quickly, with a short click.
std::vector<int8_t> SynthKick() {
  std::vector<int8_t> out(2400);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = i / kSampleRate;
    const double frequency = 48.0 + 140.0 * std::exp(-t * 28.0);
    phase += 2 * kPi * frequency / kSampleRate;
    const double click = i < 40 ? Noise() * (1.0 - i / 40.0) * 0.4 : 0.0;
    out[i] = ToSample(std::sin(phase) * std::exp(-t * 7.0) * 1.1 + click);
  }
  return out;
}

// A snare: noise over a short tone, both dying away.
std::vector<int8_t> SynthSnare() {
  std::vector<int8_t> out(2800);
  double smooth = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = i / kSampleRate;
    smooth = smooth * 0.35 + Noise() * 0.65;
    const double tone = std::sin(2 * kPi * 190.0 * t) * std::exp(-t * 30.0) * 0.6;
    out[i] = ToSample(smooth * std::exp(-t * 13.0) * 0.9 + tone);
  }
  return out;
}

// A closed hi-hat: the differences of noise, which keeps the high part.
std::vector<int8_t> SynthHat() {
  std::vector<int8_t> out(900);
  double last = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = i / kSampleRate;
    const double n = Noise();
    out[i] = ToSample((n - last) * 0.5 * std::exp(-t * 45.0));
    last = n;
  }
  return out;
}

// One cycle of a wave built from harmonics with the given weights.
std::vector<double> Cycle(int length, const std::vector<double>& harmonics) {
  std::vector<double> cycle(length, 0.0);
  double peak = 0;
  for (int i = 0; i < length; ++i) {
    for (size_t h = 0; h < harmonics.size(); ++h) {
      cycle[i] += harmonics[h] * std::sin(2 * kPi * (h + 1) * i / length);
    }
    peak = std::max(peak, std::abs(cycle[i]));
  }
  for (double& value : cycle) value /= peak;
  return cycle;
}

// A looped voice: `attack` cycles of the bright wave turning into the
// mellow one, then one mellow cycle that repeats for as long as the note
// lasts.  A cycle of 32 samples sounds C-4 at note C-2.
Instrument SynthVoice(int cycle_length, int attack, const std::vector<double>& bright,
                      const std::vector<double>& mellow) {
  const std::vector<double> a = Cycle(cycle_length, bright);
  const std::vector<double> b = Cycle(cycle_length, mellow);
  Instrument voice;
  for (int c = 0; c < attack; ++c) {
    const double mix = static_cast<double>(c) / attack;
    for (int i = 0; i < cycle_length; ++i) {
      voice.data.push_back(ToSample((a[i] * (1 - mix) + b[i] * mix) * 0.9));
    }
  }
  for (int i = 0; i < cycle_length; ++i) voice.data.push_back(ToSample(b[i] * 0.9));
  voice.repeat_start = attack * cycle_length;
  voice.repeat_length = cycle_length;
  return voice;
}

Instrument Synthesise(const std::string& recipe) {
  Instrument instrument;
  if (recipe == "kick") {
    instrument.data = SynthKick();
  } else if (recipe == "snare") {
    instrument.data = SynthSnare();
  } else if (recipe == "hat") {
    instrument.data = SynthHat();
  } else if (recipe == "bass") {
    instrument = SynthVoice(64, 6, {1, 0.6, 0.45, 0.3, 0.2, 0.12, 0.08}, {1, 0.45, 0.2, 0.08});
  } else if (recipe == "chord") {
    instrument = SynthVoice(32, 4, {1, 0, 0.33, 0, 0.2, 0, 0.14}, {1, 0, 0.25, 0, 0.08});
  } else if (recipe == "lead") {
    instrument = SynthVoice(32, 12, {1, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1}, {1, 0.5, 0.3, 0.12, 0.05});
  } else {
    Fail("unknown instrument recipe \"" + recipe + "\"");
  }
  // A sample that does not repeat starts with two silent bytes, as the
  // trackers expect.
  if (instrument.repeat_length == 2) {
    instrument.data[0] = 0;
    instrument.data[1] = 0;
  }
  if (instrument.data.size() % 2) instrument.data.push_back(0);
  return instrument;
}

int ParseNote(const std::string& text) {
  static const std::string kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                         "F#", "G-", "G#", "A-", "A#", "B-"};
  if (text.size() != 3) Fail("bad note \"" + text + "\"");
  for (int n = 0; n < 12; ++n) {
    if (text.compare(0, 2, kNames[n]) == 0 && text[2] >= '1' && text[2] <= '3') {
      return kPeriods[(text[2] - '1') * 12 + n];
    }
  }
  Fail("bad note \"" + text + "\"");
}

int ParseHex(const std::string& text) {
  if (text.size() != 3 || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    Fail("bad effect \"" + text + "\"");
  }
  return std::stoi(text, nullptr, 16);
}

// One row token into a cell; `last_instrument` carries a channel's
// instrument from note to note.
Cell ParseCell(std::string token, int& last_instrument, const Song& song) {
  const auto alias = song.aliases.find(token);
  if (alias != song.aliases.end()) token = alias->second;
  Cell cell;
  if (token == ".") return cell;
  if (token == "off") {
    cell.effect = 0xC00;
    return cell;
  }
  const size_t bang = token.find('!');
  std::string note = token.substr(0, bang);
  if (bang != std::string::npos) cell.effect = ParseHex(token.substr(bang + 1));
  if (!note.empty()) {
    const size_t colon = note.find(':');
    if (colon != std::string::npos) {
      last_instrument = std::stoi(note.substr(colon + 1));
      if (last_instrument < 1 || last_instrument > kSlots) Fail("bad instrument in \"" + token + "\"");
      note.resize(colon);
    }
    if (last_instrument == 0) Fail("note without an instrument: \"" + token + "\"");
    cell.period = ParseNote(note);
    cell.instrument = last_instrument;
  }
  return cell;
}

Song ReadTune(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read the tune file");
  Song song;
  std::array<int, kChannels> last_instrument{};
  int current = -1;
  std::string line;
  while (std::getline(in, line)) {
    ++line_number;
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (keyword == "title") {
      std::getline(words >> std::ws, song.title);
    } else if (keyword == "instrument") {
      int slot = 0, volume = 0;
      std::string recipe, name;
      words >> slot >> recipe >> volume;
      std::getline(words >> std::ws, name);
      if (slot < 1 || slot > kSlots || volume < 0 || volume > 64) Fail("bad instrument line");
      Instrument& instrument = song.instruments[slot - 1];
      instrument = Synthesise(recipe);
      instrument.volume = volume;
      instrument.name = name;
    } else if (keyword == "alias") {
      std::string word, token;
      words >> word >> token;
      song.aliases[word] = token;
    } else if (keyword == "order") {
      int pattern;
      while (words >> pattern) song.order.push_back(pattern);
    } else if (keyword == "pattern") {
      words >> current;
      if (current < 0 || current > 63 || song.patterns.count(current)) Fail("bad pattern number");
      song.patterns[current];
    } else if (keyword.size() >= 3 && keyword.compare(0, 2, "ch") == 0) {
      if (current < 0) Fail("rows before the first pattern line");
      const int channel = keyword[2] - '1';
      if (channel < 0 || channel >= kChannels) Fail("bad channel \"" + keyword + "\"");
      int repeat = 1;
      if (keyword.size() > 4 && keyword[3] == '*') repeat = std::stoi(keyword.substr(4));
      std::vector<std::string> tokens;
      std::string token;
      while (words >> token) tokens.push_back(token);
      auto& rows = song.patterns[current][channel];
      for (int r = 0; r < repeat; ++r) {
        for (const std::string& t : tokens) {
          const size_t star = t.rfind('*');
          const int count = star == std::string::npos ? 1 : std::stoi(t.substr(star + 1));
          for (int c = 0; c < count; ++c) {
            rows.push_back(ParseCell(t.substr(0, star), last_instrument[channel], song));
          }
        }
      }
      if (rows.size() > kRows) Fail("more than 64 rows in channel " + keyword.substr(2, 1));
    } else {
      Fail("unknown line \"" + keyword + "\"");
    }
  }
  line_number = 0;
  if (song.order.empty() || song.order.size() > 128) Fail("the order needs 1 to 128 positions");
  int highest = 0;
  for (int pattern : song.order) {
    if (!song.patterns.count(pattern))
      Fail("order names pattern " + std::to_string(pattern) + ", which is not given");
    highest = std::max(highest, pattern);
  }
  for (int p = 0; p <= highest; ++p) {
    if (!song.patterns.count(p)) Fail("pattern " + std::to_string(p) + " is missing");
    for (int c = 0; c < kChannels; ++c) {
      if (song.patterns[p][c].size() != kRows) {
        Fail("pattern " + std::to_string(p) + " channel " + std::to_string(c + 1) + " has " +
             std::to_string(song.patterns[p][c].size()) + " rows, not 64");
      }
    }
  }
  return song;
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : 0);
}

void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

std::vector<uint8_t> WriteModule(const Song& song) {
  std::vector<uint8_t> out;
  PutText(out, song.title, 20);
  for (const Instrument& instrument : song.instruments) {
    PutText(out, instrument.name, 22);
    PutWord(out, static_cast<int>(instrument.data.size() / 2));
    out.push_back(0);  // finetune
    out.push_back(static_cast<uint8_t>(instrument.volume));
    PutWord(out, instrument.repeat_start / 2);
    PutWord(out, instrument.repeat_length / 2);
  }
  out.push_back(static_cast<uint8_t>(song.order.size()));
  out.push_back(127);  // restart byte, as ProTracker writes it
  for (int i = 0; i < 128; ++i) {
    out.push_back(static_cast<uint8_t>(i < static_cast<int>(song.order.size()) ? song.order[i] : 0));
  }
  PutText(out, "M.K.", 4);
  const int highest = *std::max_element(song.order.begin(), song.order.end());
  for (int p = 0; p <= highest; ++p) {
    const auto& channels = song.patterns.at(p);
    for (int row = 0; row < kRows; ++row) {
      for (int c = 0; c < kChannels; ++c) {
        const Cell& cell = channels[c][row];
        out.push_back(static_cast<uint8_t>((cell.instrument & 0xF0) | (cell.period >> 8)));
        out.push_back(static_cast<uint8_t>(cell.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((cell.instrument & 0x0F) << 4) | (cell.effect >> 8)));
        out.push_back(static_cast<uint8_t>(cell.effect & 0xFF));
      }
    }
  }
  for (const Instrument& instrument : song.instruments) {
    for (int8_t sample : instrument.data) out.push_back(static_cast<uint8_t>(sample));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TUNE_FILE OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  file_name = argv[1];
  const Song song = ReadTune(argv[1]);
  const std::vector<uint8_t> module = WriteModule(song);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
