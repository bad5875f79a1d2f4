// Rendering one frame to RGB, beside a memcpy of the frame's output bytes.
// Each render benchmark reports `memcpy_ratio`: its time over the memcpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "vga_render.h"

namespace {

constexpr uint8_t kTextPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// A busy adapter state: every cell a different character and attribute
// (blinking ones included), glyph rows all different, a shown cursor.
struct BusyAdapter {
  std::vector<uint8_t> text = std::vector<uint8_t>(4000);
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::vector<uint8_t> font = std::vector<uint8_t>(256 * 32);
  std::vector<uint8_t> dac = std::vector<uint8_t>(768);
  VideoState video;

  explicit BusyAdapter(int mode) {
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 91 + 7);
    for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
    video.mode = mode;
    video.text = text.data();
    video.pixels = pixels.data();
    video.font = font.data();
    video.dac = dac.data();
    video.attribute_palette = kTextPalette;
    video.cursor_row = 12;
    video.cursor_column = 40;
  }
};

// The time of one memcpy of `bytes`, measured on the spot so the ratio is
// taken on the same machine and in the same state.
double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const int rounds = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void RenderBenchmark(benchmark::State& state, int mode) {
  BusyAdapter adapter(mode);
  Frame frame;
  RenderFrame(adapter.video, true, frame);
  bool blink = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    RenderFrame(adapter.video, blink, frame);
    benchmark::DoNotOptimize(frame.rgb.data());
    blink = !blink;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t bytes = frame.rgb.size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["memcpy_ratio"] = seconds / static_cast<double>(state.iterations()) / MemcpySeconds(bytes);
}

void BM_RenderTextFrame(benchmark::State& state) { RenderBenchmark(state, 3); }
void BM_RenderMode13hFrame(benchmark::State& state) { RenderBenchmark(state, 0x13); }

void MemcpyBenchmark(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemcpyTextFrame(benchmark::State& state) { MemcpyBenchmark(state, 720 * 400 * 3); }
void BM_MemcpyMode13hFrame(benchmark::State& state) { MemcpyBenchmark(state, 320 * 200 * 3); }

BENCHMARK(BM_RenderTextFrame);
BENCHMARK(BM_MemcpyTextFrame);
BENCHMARK(BM_RenderMode13hFrame);
BENCHMARK(BM_MemcpyMode13hFrame);

}  // namespace
