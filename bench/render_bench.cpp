// Rendering one frame to RGB, beside a memcpy of the frame's output bytes.
// Each render benchmark reports `memcpy_ratio`: its time over the memcpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "adapter_state.h"
#include "vga_render.h"

namespace {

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
  AdapterState adapter;
  adapter.MakeBusy(mode);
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
