// ombrisk's ANSI interpreter drawing art into 80x25 text memory at Presto
// (no pacing), beside two terminal emulators fed the same art into an
// 80x25 screen, libvterm and libtsm, and beside a memcpy of the bytes.
//
//   ombrisk_bench [--art=corpus|dense|both] [--repetitions=N] [--json=FILE]
//   ombrisk_bench [--art=...] --profile=SECONDS
//
// --profile runs the interpreter alone, with the key poll, over the art
// for about that long and measures nothing, for a profiler to watch.
//
// Two kinds of art are measured.  "corpus" is the corpus's ANSI folder
// when ZOVAR_CORPUS names one, or else a generated stream of the same
// kind.  "dense" is a generated stream of the art where sequences
// outnumber drawn characters: two characters or so between colour changes
// and cursor moves, over enough lines to scroll all the way.
//
// The interpreter polls the keyboard after every drawn character, as it
// does in ombrisk, so it runs inside a headless machine whose KeyWaiting
// it calls: the figure includes the cost of the poll.  The emulators take
// the art as the characters it shows: each character the interpreter
// would draw is handed over as its code page 437 character in UTF-8 (in
// its own 8-bit mode libvterm would take bytes 0x80 to 0x9F as C1
// controls), the control sequences and line ends as they are.
//
// The runs are interleaved: each repetition runs every contender once, one
// after the other, so that a change in the machine's load falls on all of
// them alike, and the figures are the medians of the repetitions.
#include <benchmark/benchmark.h>
#include <libtsm.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ansi_interpreter.h"
#include "cp437.h"
#include "displays.h"
#include "machine.h"
#include "testing.h"

namespace {

// ombrisk feeds a file to the interpreter in blocks of this size; the
// emulators receive the same blocks.
constexpr size_t kBlockSize = 2048;

struct Art {
  std::string name;
  std::string source;
  std::vector<std::vector<uint8_t>> files;
  std::vector<std::vector<uint8_t>> utf8;  // each file as the emulators take it
  size_t bytes = 0;
  size_t sequences = 0;
  size_t drawn = 0;
};

// Each file up to its first byte 26, where ombrisk stops drawing (what
// follows is the file's description record), so that all take exactly the
// bytes the interpreter draws.
std::vector<uint8_t> DrawnPart(std::vector<uint8_t> data) {
  data.erase(std::find(data.begin(), data.end(), uint8_t{26}), data.end());
  return data;
}

void PutUtf8(std::vector<uint8_t>& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
    out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

// The file as the emulators take it, walked as the interpreter walks it:
// the bytes it draws become their characters in UTF-8; carriage returns,
// line feeds, tabs and control sequences stay as they are.  Counts the
// sequences and the drawn characters on the way.
std::vector<uint8_t> ToUtf8(const std::vector<uint8_t>& file, size_t& sequences, size_t& drawn) {
  std::vector<uint8_t> out;
  out.reserve(file.size() * 2);
  enum { kGround, kEscape, kParameters } parser = kGround;
  for (const uint8_t b : file) {
    switch (parser) {
      case kGround:
        if (b == 13 || b == 10 || b == 9) {
          out.push_back(b);
        } else if (b == 27) {
          parser = kEscape;
        } else {
          PutUtf8(out, kCp437ToUnicode[b]);
          ++drawn;
        }
        break;
      case kEscape:
        if (b == '[') {
          out.push_back(27);
          out.push_back('[');
          parser = kParameters;
        } else {
          // A lone escape byte is dropped and the byte after it drawn.
          PutUtf8(out, kCp437ToUnicode[b]);
          ++drawn;
          parser = kGround;
        }
        break;
      case kParameters:
        out.push_back(b);
        if (b > 64) {
          ++sequences;
          parser = kGround;
        }
        break;
    }
  }
  return out;
}

struct Random {
  uint32_t seed;
  uint32_t operator()(uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  }
};

void Put(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

const uint8_t kShapes[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xFE, 0xFA, ' '};

// About 400 KB of what scene art is made of: colour changes with bold and
// background, runs of shade and block characters, cursor moves over blank
// stretches, and lines ended by CR LF or by filling all 80 columns.
std::vector<uint8_t> GeneratedArt() {
  std::vector<uint8_t> out;
  Random next{1993};
  Put(out, "\x1b[0m\x1b[2J");
  for (int line = 0; line < 5000; ++line) {
    int column = 0;
    while (column < 80) {
      switch (next(4)) {
        case 0:
          Put(out, "\x1b[" + std::string(next(2) ? "1;" : "0;") + std::to_string(30 + next(8)) + ";" +
                       std::to_string(40 + next(8)) + "m");
          break;
        case 1: {
          const int skip = std::min<int>(1 + next(12), 80 - column);
          Put(out, "\x1b[" + std::to_string(skip) + "C");
          column += skip;
          break;
        }
        default: {
          const int run = std::min<int>(1 + next(10), 80 - column);
          out.insert(out.end(), run, kShapes[next(sizeof kShapes)]);
          column += run;
          break;
        }
      }
    }
    if (next(3) != 0) Put(out, "\r\n");
  }
  return out;
}

// About 400 KB of dense art, where the colour changes every character or
// two: colour commands of one to four parameters, short cursor moves
// forward, now and then a step up a row and back down, one to three
// characters after each, and lines that end with CR LF or fill all 80
// columns, 1,200 of them, so that nearly every line scrolls the screen.
std::vector<uint8_t> DenseArt() {
  std::vector<uint8_t> out;
  Random next{437};
  auto colour = [&next] { return std::to_string(next(8)); };
  Put(out, "\x1b[0m\x1b[2J");
  for (int line = 0; line < 1200; ++line) {
    const bool fills = next(3) == 0;
    const int width = fills ? 80 : 60 + static_cast<int>(next(21));
    int column = 0;
    while (column < width) {
      const uint32_t kind = next(20);
      if (kind < 12) {
        switch (next(5)) {
          case 0:
            Put(out, "\x1b[3" + colour() + "m");
            break;
          case 1:
            Put(out, "\x1b[4" + colour() + "m");
            break;
          case 2:
            Put(out, "\x1b[1;3" + colour() + "m");
            break;
          case 3:
            Put(out, "\x1b[0;3" + colour() + ";4" + colour() + "m");
            break;
          default:
            Put(out, "\x1b[0;1;3" + colour() + ";4" + colour() + "m");
            break;
        }
      } else if (kind < 18) {
        const int skip = std::min<int>(1 + next(4), width - column);
        Put(out, "\x1b[" + std::to_string(skip) + "C");
        column += skip;
        if (column == width) break;
      } else if (kind < 19 && line > 0) {
        // A character on the row above, and back.
        Put(out, "\x1b[A");
        out.push_back(kShapes[next(sizeof kShapes)]);
        Put(out, "\x1b[B\x1b[D");
      }
      const int run = std::min<int>(1 + next(3), width - column);
      for (int i = 0; i < run; ++i) out.push_back(kShapes[next(sizeof kShapes)]);
      column += run;
    }
    if (!fills) Put(out, "\r\n");
  }
  return out;
}

Art LoadCorpusArt() {
  Art art;
  art.name = "corpus";
  const char* corpus = std::getenv("ZOVAR_CORPUS");
  std::error_code error;
  if (corpus != nullptr && std::filesystem::is_directory(std::filesystem::path(corpus) / "ansi", error)) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(corpus) / "ansi", error))
      if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      std::ifstream in(path, std::ios::binary);
      art.files.push_back(DrawnPart({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}));
    }
    art.source = "the corpus's ANSI art (" + std::to_string(art.files.size()) + " files)";
  }
  if (art.files.empty()) {
    art.files.push_back(DrawnPart(GeneratedArt()));
    art.source = "a generated art-like stream (no corpus ANSI folder; set ZOVAR_CORPUS)";
  }
  return art;
}

Art LoadDenseArt() {
  Art art;
  art.name = "dense";
  art.source = "a generated dense stream";
  art.files.push_back(DrawnPart(DenseArt()));
  return art;
}

void Prepare(Art& art) {
  for (const auto& file : art.files) {
    art.bytes += file.size();
    art.utf8.push_back(ToUtf8(file, art.sequences, art.drawn));
  }
}

// One contender: runs the art `rounds` times and returns the seconds taken.
using Runner = std::function<double(const Art&, int rounds)>;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each file as ombrisk shows it at Presto in 80x25: the text mode set
// afresh, the state reset, and the file in blocks, with or without the key
// poll after every drawn character, the screen scrolled by the machine
// with its scrollback as `scrollback` sets it.  The machine boots before
// the clock starts.
double RunInterpreter(const Art& art, int rounds, bool poll_keys, const char* scrollback) {
  double seconds = 0;
  const int status = RunTestProgram({scrollback}, [&] {
    ombrisk::AnsiState ansi;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
      for (const auto& file : art.files) {
        ombrisk::set_text_display_mode(0);
        ombrisk::DisplayOperations display = ombrisk::screen_text_display(25);
        if (poll_keys) display.key_waiting = KeyWaiting;
        ombrisk::reset_ansi_state(ansi);
        for (size_t at = 0; at < file.size(); at += kBlockSize) {
          const size_t count = std::min(kBlockSize, file.size() - at);
          if (ombrisk::interpret_block(ansi, display, file.data() + at, count) == ombrisk::Flow::stop) break;
        }
        benchmark::DoNotOptimize(TextMemory());
        benchmark::ClobberMemory();
      }
    }
    seconds = SecondsSince(start);
  });
  if (status != 0) {
    std::fprintf(stderr, "ombrisk_bench: the test machine stopped the run (status %d)\n", status);
    std::exit(1);
  }
  return seconds;
}

// The art into libvterm's 80x25 screen in UTF-8, hard-reset before each file.
double RunLibvterm(const Art& art, int rounds) {
  VTerm* terminal = vterm_new(25, 80);
  vterm_set_utf8(terminal, 1);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (const auto& file : art.utf8) {
      vterm_screen_reset(screen, 1);
      for (size_t at = 0; at < file.size(); at += kBlockSize) {
        const size_t count = std::min(kBlockSize, file.size() - at);
        vterm_input_write(terminal, reinterpret_cast<const char*>(file.data() + at), count);
      }
      benchmark::ClobberMemory();
    }
  }
  const double seconds = SecondsSince(start);
  vterm_free(terminal);
  return seconds;
}

// The art into libtsm's 80x25 screen, hard-reset before each file.  It
// answers nothing, so what it would write back is dropped.
double RunLibtsm(const Art& art, int rounds) {
  tsm_screen* screen = nullptr;
  tsm_vte* vte = nullptr;
  if (tsm_screen_new(&screen, nullptr, nullptr) != 0 || tsm_screen_resize(screen, 80, 25) != 0 ||
      tsm_vte_new(
          &vte, screen, [](tsm_vte*, const char*, size_t, void*) {}, nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "ombrisk_bench: libtsm would not make a screen\n");
    std::exit(1);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (const auto& file : art.utf8) {
      tsm_vte_hard_reset(vte);
      for (size_t at = 0; at < file.size(); at += kBlockSize) {
        const size_t count = std::min(kBlockSize, file.size() - at);
        tsm_vte_input(vte, reinterpret_cast<const char*>(file.data() + at), count);
      }
      benchmark::ClobberMemory();
    }
  }
  const double seconds = SecondsSince(start);
  tsm_vte_unref(vte);
  tsm_screen_unref(screen);
  return seconds;
}

// The same bytes copied into one buffer the size of the largest file.
double RunMemcpy(const Art& art, int rounds) {
  size_t largest = 0;
  for (const auto& file : art.files) largest = std::max(largest, file.size());
  std::vector<uint8_t> to(largest);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (const auto& file : art.files) {
      std::memcpy(to.data(), file.data(), file.size());
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  return SecondsSince(start);
}

struct Contender {
  const char* label = "";
  Runner run;
  int rounds = 1;                 // a run's rounds, enough for a run of about `kSampleSeconds`
  std::vector<double> per_round;  // seconds a round, one a repetition
  double median = 0;
};

constexpr double kSampleSeconds = 0.03;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum Which { kInterpreter, kScrollbackOff, kUnpolled, kLibvterm, kLibtsm, kCopy, kContenderCount };

std::vector<Contender> Contenders() {
  std::vector<Contender> c(kContenderCount);
  auto set = [&c](Which w, const char* label, Runner run) {
    c[w].label = label;
    c[w].run = std::move(run);
  };
  set(kInterpreter, "Interpreter at Presto, 80x25, with key poll",
      [](const Art& a, int r) { return RunInterpreter(a, r, true, "--scrollback=10000"); });
  set(kScrollbackOff, "The same with the scrollback off",
      [](const Art& a, int r) { return RunInterpreter(a, r, true, "--scrollback=0"); });
  set(kUnpolled, "Interpreter without the key poll",
      [](const Art& a, int r) { return RunInterpreter(a, r, false, "--scrollback=10000"); });
  set(kLibvterm, "libvterm into an 80x25 screen", RunLibvterm);
  set(kLibtsm, "libtsm into an 80x25 screen", RunLibtsm);
  set(kCopy, "memcpy of the same bytes", RunMemcpy);
  return c;
}

// Every contender over the art, `repetitions` times in turn.
std::vector<Contender> Measure(const Art& art, int repetitions) {
  std::vector<Contender> contenders = Contenders();
  for (Contender& c : contenders) {
    // A first run warms the caches and tells how many rounds fill a sample.
    c.run(art, 1);
    const double once = c.run(art, 1);
    c.rounds = std::clamp(static_cast<int>(kSampleSeconds / std::max(once, 1e-9)), 1, 100000);
  }
  for (int repetition = 0; repetition < repetitions; ++repetition)
    for (Contender& c : contenders) c.per_round.push_back(c.run(art, c.rounds) / c.rounds);
  for (Contender& c : contenders) c.median = Median(c.per_round);
  return contenders;
}

// The median over the repetitions of one contender's time over another's,
// each repetition's pair taken together.
double MedianRatio(const Contender& slower, const Contender& faster) {
  std::vector<double> ratios;
  for (size_t i = 0; i < slower.per_round.size(); ++i)
    ratios.push_back(slower.per_round[i] / faster.per_round[i]);
  return Median(ratios);
}

struct Result {
  const Art* art;
  std::vector<Contender> contenders;
  double megabytes(Which w) const { return static_cast<double>(art->bytes) / contenders[w].median / 1e6; }
  double ratio(Which slower, Which faster) const {
    return MedianRatio(contenders[slower], contenders[faster]);
  }
};

int Usage(const char* message) {
  std::fprintf(stderr,
               "ombrisk_bench: %s (usage: ombrisk_bench [--art=corpus|dense|both] "
               "[--repetitions=N] [--json=FILE] [--profile=SECONDS])\n",
               message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = "both";
  std::string json;
  int repetitions = 11;
  double profile = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--art=", 0) == 0) {
      which = argument.substr(6);
      if (which != "corpus" && which != "dense" && which != "both") return Usage("unknown art");
    } else if (argument.rfind("--repetitions=", 0) == 0) {
      char* end = nullptr;
      const long n = std::strtol(argument.c_str() + 14, &end, 10);
      if (*end != 0 || n < 1 || n > 1000) return Usage("repetitions must be a number from 1 to 1000");
      repetitions = static_cast<int>(n);
    } else if (argument.rfind("--profile=", 0) == 0) {
      char* end = nullptr;
      profile = std::strtod(argument.c_str() + 10, &end);
      if (*end != 0 || !(profile > 0 && profile <= 3600))
        return Usage("profile seconds must be from 0 to 3600");
    } else if (argument.rfind("--json=", 0) == 0) {
      json = argument.substr(7);
    } else {
      return Usage(("unknown argument " + argument).c_str());
    }
  }
  std::vector<Art> arts;
  if (which != "dense") arts.push_back(LoadCorpusArt());
  if (which != "corpus") arts.push_back(LoadDenseArt());
  for (Art& art : arts) {
    Prepare(art);
    std::printf("Art %s: %s, %zu bytes a round, %zu sequences, %zu drawn characters (%.1f a sequence)\n",
                art.name.c_str(), art.source.c_str(), art.bytes, art.sequences, art.drawn,
                art.sequences ? static_cast<double>(art.drawn) / static_cast<double>(art.sequences) : 0.0);
  }
  if (profile > 0) {
    for (const Art& art : arts) {
      const double once = RunInterpreter(art, 1, true, "--scrollback=10000");
      RunInterpreter(art, std::max(1, static_cast<int>(profile / static_cast<double>(arts.size()) / once)),
                     true, "--scrollback=10000");
    }
    return 0;
  }
  std::printf("Medians of %d interleaved repetitions; megabytes of 10^6 bytes of the art a second.\n\n",
              repetitions);
  std::fflush(stdout);
  std::vector<Result> results;
  results.reserve(arts.size());
  for (const Art& art : arts) results.push_back({&art, Measure(art, repetitions)});

  std::printf("%-46s", "");
  for (const Result& r : results) std::printf(" %12s", r.art->name.c_str());
  std::printf("\n");
  const std::vector<Contender>& labels = results.front().contenders;
  for (int w = 0; w < kContenderCount; ++w) {
    std::printf("%-46s", labels[w].label);
    for (const Result& r : results) std::printf(" %7.1f MB/s", r.megabytes(static_cast<Which>(w)));
    std::printf("\n");
  }
  const struct {
    const char* label;
    Which slower, faster;
    const char* goal;
  } ratios[] = {{"libvterm / interpreter", kLibvterm, kInterpreter, "goal: at least 6, aim 10"},
                {"libtsm / interpreter", kLibtsm, kInterpreter, ""},
                {"Scrollback off / on", kScrollbackOff, kInterpreter, "goal: at least 0.95"},
                {"libvterm / interpreter without the key poll", kLibvterm, kUnpolled, ""},
                {"interpreter / memcpy", kInterpreter, kCopy, ""}};
  std::printf("\nTimes, one over the other:\n");
  for (const auto& line : ratios) {
    std::printf("%-46s", line.label);
    for (const Result& r : results) std::printf(" %11.2fx ", r.ratio(line.slower, line.faster));
    std::printf(" %s\n", line.goal);
  }
  if (!json.empty()) {
    FILE* out = std::fopen(json.c_str(), "w");
    if (out == nullptr) {
      std::fprintf(stderr, "ombrisk_bench: cannot write %s\n", json.c_str());
      return 1;
    }
    std::fprintf(out, "{");
    for (size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      std::fprintf(out,
                   "%s\"%s\": {\"bytes\": %zu, \"interpreter_mb_s\": %.3f, \"libvterm_mb_s\": %.3f, "
                   "\"libtsm_mb_s\": %.3f, \"libvterm_ratio\": %.4f, \"libtsm_ratio\": %.4f, "
                   "\"scrollback_ratio\": %.4f}",
                   i ? ", " : "", r.art->name.c_str(), r.art->bytes, r.megabytes(kInterpreter),
                   r.megabytes(kLibvterm), r.megabytes(kLibtsm), r.ratio(kLibvterm, kInterpreter),
                   r.ratio(kLibtsm, kInterpreter), r.ratio(kScrollbackOff, kInterpreter));
    }
    std::fprintf(out, "}\n");
    std::fclose(out);
  }
  return 0;
}
