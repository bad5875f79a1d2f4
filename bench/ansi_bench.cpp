// ombrisk's ANSI interpreter drawing art into 80x25 text memory at Presto
// (no pacing), beside libvterm fed the same bytes into an 80x25 screen and
// beside a memcpy of the same bytes.  The art is the corpus's ANSI folder
// when ZOVAR_CORPUS names one, or else a generated stream of the same kind.
//
// The interpreter polls the keyboard after every drawn character, as it
// does in ombrisk, so it runs inside a headless machine whose KeyWaiting
// it calls: the figure includes the cost of the poll.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ansi_interpreter.h"
#include "displays.h"
#include "machine.h"
#include "testing.h"

namespace {

// ombrisk feeds a file to the interpreter in blocks of this size; libvterm
// receives the same blocks.
constexpr size_t kBlockSize = 2048;

struct Art {
  std::vector<std::vector<uint8_t>> files;
  size_t bytes = 0;
  std::string source;
};

// Each file up to its first byte 26, where ombrisk stops drawing (what
// follows is the file's description record), so that all three take
// exactly the bytes the interpreter draws.
std::vector<uint8_t> DrawnPart(std::vector<uint8_t> data) {
  data.erase(std::find(data.begin(), data.end(), uint8_t{26}), data.end());
  return data;
}

// About 400 KB of what scene art is made of: colour changes with bold and
// background, runs of shade and block characters, cursor moves over blank
// stretches, and lines ended by CR LF or by filling all 80 columns.
std::vector<uint8_t> GeneratedArt() {
  std::vector<uint8_t> out;
  uint32_t seed = 1993;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  auto put = [&out](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
  const uint8_t shapes[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xFE, 0xFA, ' '};
  put("\x1b[0m\x1b[2J");
  for (int line = 0; line < 5000; ++line) {
    int column = 0;
    while (column < 80) {
      switch (next(4)) {
        case 0:
          put("\x1b[" + std::string(next(2) ? "1;" : "0;") + std::to_string(30 + next(8)) + ";" +
              std::to_string(40 + next(8)) + "m");
          break;
        case 1: {
          const int skip = std::min<int>(1 + next(12), 80 - column);
          put("\x1b[" + std::to_string(skip) + "C");
          column += skip;
          break;
        }
        default: {
          const int run = std::min<int>(1 + next(10), 80 - column);
          const uint8_t shape = shapes[next(sizeof shapes)];
          out.insert(out.end(), run, shape);
          column += run;
          break;
        }
      }
    }
    if (next(3) != 0) put("\r\n");
  }
  return out;
}

Art LoadArt() {
  Art art;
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
    art.source = "a generated art-like byte stream (no corpus ANSI folder; set ZOVAR_CORPUS)";
  }
  for (const auto& file : art.files) art.bytes += file.size();
  return art;
}

const Art& TheArt() {
  static const Art kArt = LoadArt();
  return kArt;
}

// Megabytes a second of the last run of each benchmark, for the summary.
double interpreter_rate = 0, no_scrollback_rate = 0, unpolled_rate = 0, libvterm_rate = 0, memcpy_rate = 0;

// Each file as ombrisk shows it at Presto in 80x25: the text mode set
// afresh, the state reset, and the file in blocks, with or without the key
// poll after every drawn character, the screen scrolled by the machine
// with its scrollback as `scrollback` sets it.
void InterpreterBenchmark(benchmark::State& state, bool poll_keys,
                          const char* scrollback = "--scrollback=10000") {
  const Art& art = TheArt();
  const int status = RunTestProgram({scrollback}, [&] {
    ombrisk::AnsiState ansi;
    for (auto _ : state) {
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
  });
  if (status != 0) state.SkipWithError("the test machine stopped the run");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.bytes));
}

// What ombrisk costs: the interpreter with the machine's key poll.
void BM_InterpreterPresto(benchmark::State& state) { InterpreterBenchmark(state, true); }
// The same with the host's scrollback off: the rows that leave the top of
// the screen are not kept.
void BM_InterpreterPrestoScrollbackOff(benchmark::State& state) {
  InterpreterBenchmark(state, true, "--scrollback=0");
}
// The interpreter alone, to show the poll's share.
void BM_InterpreterWithoutKeyPoll(benchmark::State& state) { InterpreterBenchmark(state, false); }

// The same blocks into libvterm's 80x25 screen, hard-reset before each file.
void BM_Libvterm(benchmark::State& state) {
  const Art& art = TheArt();
  VTerm* terminal = vterm_new(25, 80);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (const auto& file : art.files) {
      vterm_screen_reset(screen, 1);
      for (size_t at = 0; at < file.size(); at += kBlockSize) {
        const size_t count = std::min(kBlockSize, file.size() - at);
        vterm_input_write(terminal, reinterpret_cast<const char*>(file.data() + at), count);
      }
      benchmark::ClobberMemory();
    }
  }
  vterm_free(terminal);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.bytes));
}

// The same bytes copied into one buffer the size of the largest file.
void BM_Memcpy(benchmark::State& state) {
  const Art& art = TheArt();
  size_t largest = 0;
  for (const auto& file : art.files) largest = std::max(largest, file.size());
  std::vector<uint8_t> to(largest);
  for (auto _ : state) {
    for (const auto& file : art.files) {
      std::memcpy(to.data(), file.data(), file.size());
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.bytes));
}

// Keeps each benchmark's rate as the console reporter prints it.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto bytes = run.counters.find("bytes_per_second");
      if (bytes == run.counters.end()) continue;
      const double rate = bytes->second.value / 1e6;
      const std::string name = run.benchmark_name();
      if (name.rfind("BM_InterpreterPrestoScrollbackOff", 0) == 0) {
        no_scrollback_rate = rate;
      } else if (name.rfind("BM_InterpreterPresto", 0) == 0) {
        interpreter_rate = rate;
      }
      if (name.rfind("BM_InterpreterWithoutKeyPoll", 0) == 0) unpolled_rate = rate;
      if (name.rfind("BM_Libvterm", 0) == 0) libvterm_rate = rate;
      if (name.rfind("BM_Memcpy", 0) == 0) memcpy_rate = rate;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK(BM_InterpreterPresto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterPrestoScrollbackOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterWithoutKeyPoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libvterm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const Art& art = TheArt();
  std::printf("Art: %s, %zu bytes drawn a round.\n", art.source.c_str(), art.bytes);
  std::fflush(stdout);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Megabytes of 10^6 bytes; Google Benchmark's own column counts 2^20.
  std::printf("\n");
  const struct {
    const char* name;
    double rate;
  } lines[] = {{"Interpreter at Presto, 80x25, with key poll", interpreter_rate},
               {"The same with the scrollback off", no_scrollback_rate},
               {"Interpreter without the key poll", unpolled_rate},
               {"libvterm into an 80x25 screen", libvterm_rate},
               {"memcpy of the same bytes", memcpy_rate}};
  for (const auto& line : lines)
    if (line.rate > 0) std::printf("%-46s %10.1f MB/s\n", line.name, line.rate);
  if (interpreter_rate > 0 && libvterm_rate > 0)
    std::printf("Interpreter / libvterm: %.2f (goal: at least 6, aim 10)\n",
                interpreter_rate / libvterm_rate);
  if (interpreter_rate > 0 && no_scrollback_rate > 0)
    std::printf("Scrollback on / off: %.3f (goal: at least 0.95)\n", interpreter_rate / no_scrollback_rate);
  if (unpolled_rate > 0 && libvterm_rate > 0)
    std::printf("Interpreter without the key poll / libvterm: %.2f\n", unpolled_rate / libvterm_rate);
  if (interpreter_rate > 0 && memcpy_rate > 0)
    std::printf("memcpy / interpreter: %.0f\n", memcpy_rate / interpreter_rate);
  return 0;
}
