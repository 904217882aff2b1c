#include "app/config/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "app/present/config_text.h"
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

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// "中文" in code page 936.
const std::string kChinese = "\xD6\xD0\xCE\xC4";

class SettingsRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SettingsRoundTripTest, WritesOneLineAndReadsItBack) {
  TemporaryFolder dir;
  const RoundTrip& c = GetParam();
  fs::path path = dir.path() / kSettingsFileName;
  ASSERT_TRUE(SaveSettingsFile(path, c.saved));
  EXPECT_EQ(FileText(path), c.fileBytes);
  EXPECT_EQ(ReadSettingsFile(path).settings, c.readBack);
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
      // What editors and damaged copies add around the line.
      {std::string("AK|S\0K|b|s", 10), {"AK", "SK", "b", "s"}},
      {std::string("\0AK|SK|b|s\0", 11), {"AK", "SK", "b", "s"}},
      {"\xEF\xBB\xBF"
       "AK|SK|b|http://s",
       {"AK", "SK", "b", "http://s"}},
      {"AK|SK|b|http://s\r\n", {"AK", "SK", "b", "http://s"}},
      {"\xEF\xBB\xBF"
       "AK|SK|b|http://s\n\r\n",
       {"AK", "SK", "b", "http://s"}},
      {"AK|SK|b\r\n", {"AK", "SK", "b", ""}},
      // Only the ends are cleaned: a line break inside stays for the caller to refuse.
      {"A\r\nK|SK|b|s", {"A\r\nK", "SK", "b", "s"}},
      {"AK|SK|b|s\xEF\xBB\xBF", {"AK", "SK", "b", "s\xEF\xBB\xBF"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSettings(c.content), c.expected) << c.content;
  }
}

TEST(SettingsParseTest, FieldsWithALineBreakAreNamed) {
  EXPECT_EQ(FieldWithLineBreak({"AK", "SK", "b", "http://s"}), nullptr);
  EXPECT_STREQ(FieldWithLineBreak({"A\nK", "SK", "b", "s"}), "ID");
  EXPECT_STREQ(FieldWithLineBreak({"AK", "S\rK", "b\n", "s"}), "Secret");
  EXPECT_STREQ(FieldWithLineBreak({"AK", "SK", "b\r\n", "s"}), "Bucket");
  EXPECT_STREQ(FieldWithLineBreak({"AK", "SK", "b", "http://s\r\n"}), "Site");
  EXPECT_EQ(LineBreakInFieldMessage("ID"), "设置中的 ID 含有换行符，不能使用");
}

TEST(SettingsFileTest, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  TemporaryFolder dir;
  fs::create_directory(dir.path() / "shared");
  const fs::path target = dir.path() / "shared" / "account.ini";
  std::ofstream(target) << "old|s|b|x";
  const fs::path link = dir.path() / kSettingsFileName;
  // A relative link through a second link, as a user may set them up.
  fs::create_symlink("shared/account.ini", dir.path() / "hop.ini");
  fs::create_symlink("hop.ini", link);

  ASSERT_TRUE(SaveSettingsFile(link, {"new", "s", "b", "x"}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "hop.ini"));
  EXPECT_EQ(FileText(target), "new|s|b|x");
  EXPECT_EQ(ReadSettingsFile(link).settings, (Settings{"new", "s", "b", "x"}));
  // The temporary file went beside the target and is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "shared"), fs::directory_iterator()),
            1);

  // A link to a file not there yet creates it.
  fs::create_symlink("shared/fresh.ini", dir.path() / "fresh-link.ini");
  ASSERT_TRUE(SaveSettingsFile(dir.path() / "fresh-link.ini", {"a", "b", "c", "d"}));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "fresh-link.ini"));
  EXPECT_EQ(FileText(dir.path() / "shared" / "fresh.ini"), "a|b|c|d");

  // A loop of links is reported, and left as it was.
  fs::create_symlink("loop-b.ini", dir.path() / "loop-a.ini");
  fs::create_symlink("loop-a.ini", dir.path() / "loop-b.ini");
  Reason failure;
  EXPECT_FALSE(SaveSettingsFile(dir.path() / "loop-a.ini", {"a", "b", "c", "d"}, &failure));
  const std::string error = SettingsWriteFailureText(failure);
  EXPECT_NE(error.find("loop-a.ini"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "loop-a.ini"));
}

TEST(SettingsFileTest, MissingFileGivesEmptyFields) {
  TemporaryFolder dir;
  EXPECT_EQ(ReadSettingsFile(dir.path() / "absent.ini").settings, Settings{});
}

// What is put where the settings file should be, and what reading it says.
// Normal files read as before; anything else is refused, naming the file and
// what it is, and is never opened in a way that could wait or read it whole.
TEST(SettingsFileTest, WhatIsNotASettingsFileIsRefusedAndNamed) {
  TemporaryFolder dir;
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;  // puts the thing at the path
    bool found;
    Settings settings;
    std::string refusal;  // after "设置文件 PATH "; empty when read or missing
  } cases[] = {
      {"nothing there", [](const fs::path&) {}, false, {}, ""},
      {"a plain file",
       [](const fs::path& p) { std::ofstream(p) << "AK|SK|b|s"; },
       true,
       {"AK", "SK", "b", "s"},
       ""},
      {"an empty file", [](const fs::path& p) { std::ofstream(p).close(); }, true, {}, ""},
      {"exactly the largest size",
       [](const fs::path& p) { std::ofstream(p) << "AK|SK|b|" << std::string(65536 - 8, 's'); },
       true,
       {"AK", "SK", "b", std::string(65536 - 8, 's')},
       ""},
      {"one byte more",
       [](const fs::path& p) { std::ofstream(p) << "AK|SK|b|" << std::string(65536 - 7, 's'); },
       false,
       {},
       "太大（65537 字节，最多 65536 字节），不能使用"},
      // Sparse: a size the old reader took half a minute and half a gigabyte to read.
      {"thirty megabytes",
       [](const fs::path& p) {
         std::ofstream(p).close();
         fs::resize_file(p, 30 << 20);
       },
       false,
       {},
       "太大（31457280 字节，最多 65536 字节），不能使用"},
      {"UTF-16LE",
       [](const fs::path& p) {
         WriteBytes(p, std::string("\xFF\xFE"
                                   "A\0K\0|\0",
                                   8));
       },
       false,
       {},
       "是 UTF-16LE 编码的，不能使用（请另存为 GBK 编码）"},
      {"UTF-16BE",
       [](const fs::path& p) { WriteBytes(p, std::string("\xFE\xFF\0A\0K\0|", 8)); },
       false,
       {},
       "是 UTF-16BE 编码的，不能使用（请另存为 GBK 编码）"},
      {"UTF-32LE",
       [](const fs::path& p) { WriteBytes(p, std::string("\xFF\xFE\0\0A\0\0\0", 8)); },
       false,
       {},
       "是 UTF-32LE 编码的，不能使用（请另存为 GBK 编码）"},
      {"a folder",
       [](const fs::path& p) { fs::create_directory(p); },
       false,
       {},
       "是一个文件夹，不能使用"},
      {"a named pipe",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       false,
       {},
       "是一个命名管道（FIFO），不能使用"},
      {"a link to a folder",
       [&dir](const fs::path& p) {
         fs::create_directory(dir.path() / "elsewhere");
         fs::create_directory_symlink(dir.path() / "elsewhere", p);
       },
       false,
       {},
       "是一个文件夹，不能使用"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path path = dir.path() / ("case" + std::to_string(++n)) / kSettingsFileName;
    fs::create_directory(path.parent_path());
    c.make(path);
    // Read on a thread of its own: a read that waits is a failure, not a hang.
    auto reading = std::async(std::launch::async, [&path] { return ReadSettingsFile(path); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.label << ": the read is waiting";
      // A writer that comes and goes lets a read blocked on a pipe end.
      ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const LoadedSettings loaded = reading.get();
    EXPECT_EQ(loaded.found, c.found) << c.label;
    EXPECT_EQ(loaded.settings, c.settings) << c.label;
    EXPECT_EQ(ReadSettingsFile(path).settings, c.settings) << c.label;
    if (c.refusal.empty()) {
      EXPECT_TRUE(loaded.refusal.ok()) << c.label;
    } else {
      ASSERT_FALSE(loaded.refusal.ok()) << c.label;
      EXPECT_EQ(SettingsRefusalText(loaded.refusal), "设置文件 " + path.string() + " " + c.refusal)
          << c.label;
    }
  }
}

TEST(SettingsFileTest, AFileThatCannotBeReadIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
  TemporaryFolder dir;
  const fs::path path = dir.path() / kSettingsFileName;
  std::ofstream(path) << "AK|SK|b|s";
  fs::permissions(path, fs::perms::none);
  const LoadedSettings loaded = ReadSettingsFile(path);
  EXPECT_FALSE(loaded.found);
  EXPECT_EQ(loaded.settings, Settings{});
  ASSERT_EQ(loaded.refusal.code, ReasonCode::kDisk);
  EXPECT_EQ(
      SettingsRefusalText(loaded.refusal).rfind("无法读取设置文件 " + path.string() + "：", 0), 0u)
      << SettingsRefusalText(loaded.refusal);
}

TEST(SettingsFileTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
  TemporaryFolder dir;
  fs::path path = dir.path() / kSettingsFileName;
  ASSERT_TRUE(SaveSettingsFile(path, {"old", "s", "b", "x"}));

  // A folder in the way of the temporary file makes the write fail.
  fs::create_directory(path.string() + ".tmp-" + std::to_string(getpid()));
  Reason failure;
  EXPECT_FALSE(SaveSettingsFile(path, {"new", "s", "b", "x"}, &failure));
  EXPECT_EQ(failure.code, ReasonCode::kDisk);
  EXPECT_EQ(SettingsWriteFailureText(failure).rfind("无法写入设置文件 " + path.string() + "：", 0),
            0u);
  EXPECT_EQ(FileText(path), "old|s|b|x");
}

}  // namespace
}  // namespace tessellon
