// The cost of splitting a large header block into lines. A reply's headers come
// in as one text and are split at every CR LF; the cost must grow with the size
// of the text, not with its square.

#include <benchmark/benchmark.h>

#include "codec/text_ops.h"

namespace tessellon {
namespace {

void BM_SplitHeaderLines(benchmark::State& state) {
  Text headers;
  for (int i = 0; i < state.range(0); ++i) headers += "X-Header-" + std::to_string(i) + ": v\r\n";
  for (auto _ : state) {
    std::vector<Text> lines = TextSplit(headers, "\r\n");
    benchmark::DoNotOptimize(lines);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SplitHeaderLines)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessellon
