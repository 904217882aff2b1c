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

// A refused write says why, as the system gave it: a name longer than the file
// system takes (255 bytes here) is told from a missing folder.
TEST(FileIo, AFailedWriteSaysWhy) {
  TemporaryFolder temporary;
  const fs::path& folder = temporary.path();
  ASSERT_FALSE(folder.empty());
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  struct Case {
    fs::path path;
    std::errc expected;
  } cases[] = {
      {folder / std::string(256, 'n'), std::errc::filename_too_long},
      {folder / "no" / "such" / "folder", std::errc::no_such_file_or_directory},
      {folder, std::errc::is_a_directory},
  };
  for (const Case& c : cases) {
    std::error_code error;
    EXPECT_FALSE(WriteWholeFile(c.path, bytes, error)) << c.path;
    EXPECT_EQ(error, c.expected) << c.path << ": " << error.message();
  }
  std::error_code error = std::make_error_code(std::errc::io_error);
  EXPECT_TRUE(WriteWholeFile(folder / std::string(255, 'n'), bytes, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadWholeFile(folder / std::string(255, 'n')), bytes);
}

}  // namespace
}  // namespace tessellon
