// SHA-1 throughput over one 4 MiB block, the unit an upload hashes for the
// service's etag, in one run side by side:
//
//  - Legacy: the routine the codec had before, kept here to measure against:
//    the whole input copied into a word vector, then a loop over 80 rounds
//    that picks each round's function by branches and keeps an 80-word table;
//  - Portable: Sha1Hasher on the portable code (rounds written out, blocks read
//    in place);
//  - ShaInstructions: Sha1Hasher on x86's SHA extensions (skipped with a
//    message where the processor lacks them);
//  - Sha1: the public entry point, on the fastest engine here.
//
// Google Benchmark reports bytes_per_second for each.

#include <benchmark/benchmark.h>

#include "codec/sha1.h"

namespace tessellon {
namespace {

constexpr std::size_t kBlock = 4 << 20;

std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

Sha1Digest LegacySha1(const Bytes& data) {
  WordArray x = BytesToWords(data);
  const std::uint64_t length = static_cast<std::uint64_t>(data.size()) * 8;
  const std::size_t n = 16 * static_cast<std::size_t>((length + 64) / 512) + 16;
  if (x.size() < n) x.resize(n, 0);
  x[length / 32] |= 0x80u << (24 - length % 32);
  x[n - 2] = static_cast<std::uint32_t>(length >> 32);
  x[n - 1] = static_cast<std::uint32_t>(length);
  Sha1Digest h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint32_t w[80];
  for (std::size_t block = 0; block < n; block += 16) {
    for (int t = 0; t < 16; ++t) w[t] = x[block + t];
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  return h;
}

Bytes Block() {
  Bytes data(kBlock);
  std::uint32_t x = 7;
  for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return data;
}

void BM_Sha1Legacy(benchmark::State& state) {
  const Bytes data = Block();
  for (auto _ : state) benchmark::DoNotOptimize(LegacySha1(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}

void HashWith(benchmark::State& state, Sha1Engine engine) {
  if (!Sha1EngineAvailable(engine)) {
    state.SkipWithError("this processor has no SHA instructions");
    return;
  }
  const Bytes data = Block();
  Sha1Hasher hasher(engine);
  for (auto _ : state) {
    hasher.Update(data);
    benchmark::DoNotOptimize(hasher.Finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}

void BM_Sha1Portable(benchmark::State& state) { HashWith(state, Sha1Engine::kPortable); }
void BM_Sha1ShaInstructions(benchmark::State& state) {
  HashWith(state, Sha1Engine::kShaInstructions);
}

void BM_Sha1(benchmark::State& state) {
  const Bytes data = Block();
  for (auto _ : state) benchmark::DoNotOptimize(Sha1(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}

BENCHMARK(BM_Sha1Legacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1ShaInstructions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessellon
