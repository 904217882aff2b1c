#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/temporary_folder.h"
#include "tests/support/file_text.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

struct RoundTrip {
  const char* name;
  Settings saved;
  std::string fileBytes;
  Settings readBack;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// "中文" in code page 936.
const std::string kChinese = "\xD6\xD0\xCE\xC4";

class SettingsRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SettingsRoundTripTest, WritesOneLineAndReadsItBack) {
  TemporaryFolder dir;
  const RoundTrip& c = GetParam();
  fs::path path = dir.path() / kSettingsFileName;
  ASSERT_TRUE(SaveSettingsFile(path, c.saved));
  EXPECT_EQ(FileText(path), c.fileBytes);
  EXPECT_EQ(LoadSettingsFile(path), c.readBack);
  // Nothing but the settings file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRoundTripTest,
    ::testing::Values(RoundTrip{"FourPlainFields",
                                {"AK", "SK", "bucket", "http://cdn.example.com"},
                                "AK|SK|bucket|http://cdn.example.com",
                                {"AK", "SK", "bucket", "http://cdn.example.com"}},
                      RoundTrip{"ChineseFieldByteExact",
                                {"AK", "SK", kChinese, "site"},
                                "AK|SK|" + kChinese + "|site",
                                {"AK", "SK", kChinese, "site"}},
                      RoundTrip{
                          "EmptySite", {"AK", "SK", "b", ""}, "AK|SK|b|", {"AK", "SK", "b", ""}},
                      RoundTrip{"AllEmpty", {"", "", "", ""}, "|||", {"", "", "", ""}},
                      RoundTrip{"BarInsideFieldShiftsTheRest",
                                {"A|K", "SK", "b", "site"},
                                "A|K|SK|b|site",
                                {"A", "K", "SK", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsParseTest, ShortFilesFillMissingFieldsWithEmptyTexts) {
  struct Case {
    std::string content;
    Settings expected;
  } cases[] = {
      {"", {"", "", "", ""}},
      {"AK", {"AK", "", "", ""}},
      {"AK|SK", {"AK", "SK", "", ""}},
      {"|SK||", {"", "SK", "", ""}},
      {std::string("AK|S\0K|b|s", 10), {"AK", "S", "", ""}},  // ends at a zero byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSettings(c.content), c.expected) << c.content;
  }
}

TEST(SettingsFileTest, MissingFileGivesEmptyFields) {
  TemporaryFolder dir;
  EXPECT_EQ(LoadSettingsFile(dir.path() / "absent.ini"), Settings{});
}

TEST(SettingsFileTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
  TemporaryFolder dir;
  fs::path path = dir.path() / kSettingsFileName;
  ASSERT_TRUE(SaveSettingsFile(path, {"old", "s", "b", "x"}));

  // A folder in the way of the temporary file makes the write fail.
  fs::create_directory(path.string() + ".tmp-" + std::to_string(getpid()));
  std::string error;
  EXPECT_FALSE(SaveSettingsFile(path, {"new", "s", "b", "x"}, &error));
  EXPECT_NE(error.find(path.string()), std::string::npos);
  EXPECT_EQ(FileText(path), "old|s|b|x");
}

}  // namespace
}  // namespace tessellon
