// The cost of the JSON document and the upload token per call. A resumable
// upload parses one mkblk reply per 4 MiB block and makes one token per file, so
// both must stay far below the time a block spends on the network.

#include <benchmark/benchmark.h>

#include "json/json_document.h"
#include "json/script_engine.h"
#include "storage/qiniu_client.h"

namespace tessellon {
namespace {

const char kMkblkReply[] =
    "{\"ctx\":\"yLTNV1nUQ8pIlYGgpwtpQwwZ5Xr4qxnAdHNGVDkwMzE0YWEyZjQ1ZmMyZjY0YTc1YmNkN2Q3MjA3\","
    "\"checksum\":\"Eo0mWqrGxXyWtOalmdTDzHv29MI=\",\"crc32\":2883264815,\"offset\":4194304,"
    "\"host\":\"http://upload.qiniup.com\",\"expired_at\":1700604800}";

// A bare engine heap: the floor under every Parse and every new document.
void BM_CreateEngine(benchmark::State& state) {
  for (auto _ : state) {
    auto engine = ScriptEngine::Create();
    benchmark::DoNotOptimize(engine);
  }
}
BENCHMARK(BM_CreateEngine)->Unit(benchmark::kMicrosecond);

// One Parse of a reply and the read of its context, as the upload does per block.
void BM_ParseMkblkReply(benchmark::State& state) {
  JsonDocument doc;
  for (auto _ : state) {
    bool ok = doc.Parse(kMkblkReply);
    Text ctx = doc.GetValue("ctx");
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(ctx);
  }
}
BENCHMARK(BM_ParseMkblkReply)->Unit(benchmark::kMicrosecond);

// One upload token: two documents, three serialisations, one HMAC-SHA1.
void BM_MakeUploadToken(benchmark::State& state) {
  QiniuClient client;
  client.SetAccount("AKc3Q2ZWxsb24tYWNjZXNzLWtleS0x", "c2VjcmV0LWtleS1vZi10aGUtYWNjb3VudA", "img");
  for (auto _ : state) {
    Text token = client.MakeUploadToken();
    benchmark::DoNotOptimize(token);
  }
}
BENCHMARK(BM_MakeUploadToken)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessellon
