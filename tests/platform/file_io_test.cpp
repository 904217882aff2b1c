// Whole-file reads and writes: round trip, the size limit, what cannot be read,
// and replacing a file through a temporary one.

#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/temporary_folder.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

// Windows gives other reasons for two of the refusals below (a name too long for
// the file system comes back as a missing file or an I/O error, a folder written
// to as access denied): there only the refusal itself is checked for them.
#ifdef _WIN32
constexpr bool kLinuxReasons = false;
#else
constexpr bool kLinuxReasons = true;
#endif

// Whether `error` is the reason `expected`, where the system gives that reason.
bool SaysWhy(std::error_code error, std::errc expected) {
  if (!kLinuxReasons &&
      (expected == std::errc::filename_too_long || expected == std::errc::is_a_directory)) {
    return static_cast<bool>(error);
  }
  return error == expected;
}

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

  // Larger than one piece of the read, and a file that tells no size (the
  // kernel's files say 0 and still hold text): every byte, once.
  std::vector<std::uint8_t> large((std::size_t{16} << 20) + 7);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31);
  ASSERT_TRUE(WriteWholeFile(file, large));
  EXPECT_EQ(ReadFile(file), large);
  const std::optional<std::vector<std::uint8_t>> status = ReadFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(std::string(status->begin(), status->begin() + 5), "Name:");
  EXPECT_FALSE(ReadFile("/proc/self/status", 10).has_value());

  // A stop requested ends the read with nothing: an abandoned read of a large
  // picture gives up its memory instead of finishing.
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(ReadFile(file, large.size(), stop.get_token()).has_value());
  EXPECT_EQ(ReadFile(file, large.size(), std::stop_source().get_token()), large);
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
    EXPECT_TRUE(SaysWhy(error, c.expected)) << c.path << ": " << error.message();
  }
  std::error_code error = std::make_error_code(std::errc::io_error);
  EXPECT_TRUE(WriteWholeFile(folder / std::string(255, 'n'), bytes, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadWholeFile(folder / std::string(255, 'n')), bytes);
}

// The names in `folder`, to see what a replace left there.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A replace either gives the file its new bytes or leaves the folder as it was:
// no temporary file stays behind, and what was at the name stays there. Any
// name the file system takes can be replaced, however long.
TEST(FileIo, ReplacingAFileLeavesItWholeOrAsItWas) {
  TemporaryFolder temporary;
  const fs::path& folder = temporary.path();
  ASSERT_FALSE(folder.empty());
  const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 0};
  struct Case {
    std::string name;
    bool replaced;
    std::errc expected;  // when not replaced
  } cases[] = {
      {"copy.png", true, {}},
      {std::string(255, 'n'), true, {}},
      {std::string(256, 'n'), false, std::errc::filename_too_long},
      {"folder", false, std::errc::is_a_directory},  // a folder that holds a file
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size() > 20 ? std::to_string(c.name.size()) + " characters" : c.name);
    const fs::path here = folder / std::to_string(++round);
    fs::create_directories(here / "folder");
    std::ofstream(here / "folder" / "inside") << "x";
    std::vector<std::string> expected = {"folder"};
    if (c.replaced) {
      ASSERT_TRUE(WriteWholeFile(here / c.name, earlier));
      expected.push_back(c.name);
    }
    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(ReplaceWholeFile(here / c.name, bytes, error), c.replaced);
    if (c.replaced) {
      EXPECT_FALSE(error);
      EXPECT_EQ(ReadWholeFile(here / c.name), bytes);
    } else {
      EXPECT_TRUE(SaysWhy(error, c.expected)) << error.message();
    }
    std::vector<std::string> names = Names(here);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(fs::exists(here / "folder" / "inside"));
  }
  EXPECT_FALSE(ReplaceWholeFile(folder / "no" / "such" / "folder", bytes));
}

}  // namespace
}  // namespace tessellon
