// Decoding a 320x200 PCX picture with the loader, beside a plain memcpy of
// the 64000 bytes it draws.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "machine.h"
#include "pcx_builder.h"
#include "pcx_loader.h"
#include "testing.h"

namespace {

// A sunset over mountains and a lake, drawn as scene pictures were: the
// sky and the sun in bands of colour (long runs; the sun's colours lie
// above 0xC0, so its shortest runs still take two bytes), mountains shaded
// in bands below their ridge, and the lake reflecting it all with ripples.
// The dithered form textures the rock and checkers the lake, which makes
// nearly every pixel a byte of its own: the loader's worst case.
std::vector<uint8_t> SunsetPicture(bool dithered) {
  PcxPicture picture;
  for (int y = 0; y < 200; ++y) {
    std::vector<uint8_t> line(320);
    for (int x = 0; x < 320; ++x) {
      int sky_y = y < 130 ? y : 259 - y;
      int ripple = y >= 130 && y % 3 == 0 ? 4 : 0;
      double dx = x + ripple - 230, dy = sky_y - 80;
      double sun = std::sqrt(dx * dx + dy * dy);
      double ridge = 110 - 25 * std::fabs(std::sin((x + ripple) / 23.0)) -
                     12 * std::fabs(std::sin((x + ripple) / 7.3 + 1));
      uint8_t value = static_cast<uint8_t>(16 + sky_y / 7);
      if (sun < 35) value = static_cast<uint8_t>(0xE0 + sun / 5);
      if (sky_y >= ridge) {
        value = dithered ? static_cast<uint8_t>(0x60 + ((x * 3 + sky_y * 5) / 4) % 4)
                         : static_cast<uint8_t>(0x60 + (sky_y - ridge) / 5);
      }
      if (dithered && y >= 130 && ((x ^ y) & 1)) value = static_cast<uint8_t>(value + 1);
      line[x] = value;
    }
    AppendRle(picture.data, line);
  }
  for (int i = 0; i < 256; ++i)
    picture.palette.insert(picture.palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2),
                                                   static_cast<uint8_t>(255 - i)});
  return BuildPcx(picture);
}

// The time of one memcpy of 64000 bytes, measured on the spot so that the
// ratio is taken on the same machine in the same state.
double CopySeconds() {
  std::vector<uint8_t> from(64000, 7), to(64000);
  const int rounds = 4000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Reports `memcpy_ratio`: the decode's time over a 64000-byte memcpy's.
void DecodePcx(benchmark::State& state, bool dithered) {
  const std::vector<uint8_t> picture = SunsetPicture(dithered);
  std::chrono::duration<double> elapsed{};
  RunTestProgram({}, [&] {
    SetVideoMode(0x13);
    PcxData = picture.data();
    PcxSize = static_cast<uint16_t>(picture.size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      ShowPcx();
      benchmark::ClobberMemory();
    }
    elapsed = std::chrono::steady_clock::now() - start;
  });
  state.counters["picture_bytes"] = static_cast<double>(picture.size());
  state.counters["memcpy_ratio"] = elapsed.count() / static_cast<double>(state.iterations()) / CopySeconds();
}

// The goal is a decode of the banded picture in under 10 memcpy-times; the
// dithered one shows the worst case.
void BM_DecodePcx(benchmark::State& state) { DecodePcx(state, false); }
void BM_DecodeDitheredPcx(benchmark::State& state) { DecodePcx(state, true); }

void BM_MemcpyScreen(benchmark::State& state) {
  std::vector<uint8_t> from(64000, 7), to(64000);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from.size()));
}

BENCHMARK(BM_DecodePcx);
BENCHMARK(BM_DecodeDitheredPcx);
BENCHMARK(BM_MemcpyScreen);

}  // namespace
