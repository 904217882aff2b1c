// Whole-file reads and writes: round trip, the size limit, and what cannot be read.

#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/temporary_folder.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

TEST(FileIo, RoundTripLimitAndUnreadablePaths) {
  TemporaryFolder temporary;
  const fs::path& folder = temporary.path();
  ASSERT_FALSE(folder.empty());
  const fs::path file = folder / "bytes.bin";
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 0, 'x'};
  ASSERT_TRUE(WriteWholeFile(file, bytes));
  EXPECT_EQ(ReadWholeFile(file), bytes);
  EXPECT_EQ(ReadFile(file, 6), bytes);
  EXPECT_FALSE(ReadFile(file, 5).has_value());  // larger than allowed: nothing read

  ASSERT_TRUE(WriteWholeFile(file, {}));
  EXPECT_EQ(ReadFile(file), std::vector<std::uint8_t>());  // empty, but read
  EXPECT_FALSE(ReadFile(folder / "missing").has_value());
  EXPECT_FALSE(ReadFile(folder).has_value());  // a folder is no file
  EXPECT_TRUE(ReadWholeFile(folder).empty());
  EXPECT_FALSE(WriteWholeFile(folder / "no" / "such" / "folder", bytes));
}

}  // namespace
}  // namespace tessellon
