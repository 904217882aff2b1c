// libdeflate's compressor as the PNG encoder owns it: one object serves the
// coding trials and the picture, whatever levels they ask for, and gives the
// bytes a compressor made for that level alone gives; the stream inflates back
// to the input. The compressor belongs to the encoding, not to its thread: a
// worker thread that encoded strips ends with nothing of it left behind.

#include "imaging/png_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace tessellon {
namespace {

std::vector<std::uint8_t> Sample() {
  std::vector<std::uint8_t> data(200000);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < data.size(); ++i) {
    state = state * 1103515245u + 12345u;
    // Runs and noise: string matching and Huffman coding both have work.
    data[i] = (i / 700) % 2 == 0 ? static_cast<std::uint8_t>(i / 50) : (state >> 24) & 0x0F;
  }
  return data;
}

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  uLongf length = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) {
    return {};
  }
  out.resize(length);
  return out;
}

TEST(LibdeflateCompressor, OneObjectAcrossLevelsGivesEachLevelsOwnBytes) {
  const std::vector<std::uint8_t> data = Sample();
  LibdeflateCompressor shared;
  for (int level : {5, 9, 1, 5, 12, 0, 5}) {
    SCOPED_TRACE(level);
    std::vector<std::uint8_t> reused, fresh;
    ASSERT_TRUE(shared.Deflate(data.data(), data.size(), level, reused));
    LibdeflateCompressor own;
    ASSERT_TRUE(own.Deflate(data.data(), data.size(), level, fresh));
    EXPECT_EQ(reused, fresh);
    EXPECT_EQ(Inflated(reused, data.size()), data);
  }
  // Levels past the ends are clamped, as the options' levels are.
  std::vector<std::uint8_t> high, twelve;
  ASSERT_TRUE(shared.Deflate(data.data(), data.size(), 40, high));
  ASSERT_TRUE(shared.Deflate(data.data(), data.size(), 12, twelve));
  EXPECT_EQ(high, twelve);
}

TEST(LibdeflateCompressor, WorkerThreadsThatEndLeaveTheBytesAlike) {
  const std::vector<std::uint8_t> data = Sample();
  std::vector<std::uint8_t> expected;
  ASSERT_TRUE(LibdeflateCompressor().Deflate(data.data(), data.size(), 5, expected));
  std::vector<std::vector<std::uint8_t>> results(4);
  std::vector<std::thread> workers;
  for (auto& result : results) {
    workers.emplace_back([&data, &result] {
      LibdeflateCompressor compressor;
      compressor.Deflate(data.data(), data.size(), 5, result);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace tessellon
