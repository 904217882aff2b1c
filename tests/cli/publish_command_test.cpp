// tessellon-cli publish against the storage emulator: the window's job without
// the window, exit 0 only when every picture was stored.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "cli/cli.h"
#include "imaging/picture_slicing.h"
#include "imaging/png_encoder.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/cli_runner.h"
#include "tests/support/drawn_pages.h"
#include "tests/support/emulator_fixture.h"
#include "tests/support/server_process.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ProgramRun;

class PublishCommandTest : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    if (HasFatalFailure()) return;
    site_ = Site();
    ASSERT_TRUE(WriteSettingsFile(dir_.path() / "qnconfig.ini", site_));
    // The command's own working folder goes below a temporary folder of the test.
    fs::create_directory(dir_.path() / "tmp");
    setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  Outcome Run(std::vector<std::string> args) {
    const std::string h = emulator_->serviceHost();
    args.insert(args.begin(), {"--upload-host", h, "publish"});
    return testing::RunCliInProcess(args, dir_.path());
  }
  std::string Picture(const std::string& name, int width, int height) {
    return testing::WritePicture(dir_.path() / name, testing::MakePng(width, height)).string();
  }
  std::string Line(const std::string& key, const std::string& attributes) {
    return "<img src=\"" + site_ + "/" + key + "\" " + attributes +
           " border=\"0\" vspace=\"0\" hspace=\"0\" "
           "style=\"display:block;max-width:100%;height:auto\"/>\n";
  }
  // The requests of `kind` in the emulator's log.
  int Count(const std::string& kind) {
    const std::string log = emulator_->Log();
    int n = 0;
    const std::string needle = "\"kind\":\"" + kind + "\"";
    for (std::size_t at = log.find(needle); at != std::string::npos;
         at = log.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }

  TemporaryFolder dir_;
  std::string site_;
};

TEST_F(PublishCommandTest, ProposedCountSlicesAndUploads) {
  // One upload at a time, the default several, or the most: the same lines.
  for (std::vector<std::string> jobs :
       std::vector<std::vector<std::string>>{{}, {"--jobs", "1"}, {"--jobs", "16"}}) {
    SCOPED_TRACE(jobs.empty() ? "default" : jobs[1]);
    emulator_->ClearLog(true);
    std::vector<std::string> args = {Picture("banner.png", 640, 1200)};
    args.insert(args.end(), jobs.begin(), jobs.end());
    Outcome run = Run(args);
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, Line("banner_1.png", "width=\"700\"") +
                           Line("banner_2.png", "width=\"700\"") +
                           Line("banner_3.png", "width=\"700\""));
    EXPECT_EQ(run.err, "");  // no progress line off a terminal
    EXPECT_TRUE(Stored("banner_3.png"));
    EXPECT_TRUE(fs::is_empty(dir_.path() / "tmp"));  // its working folder is gone
  }
}

TEST_F(PublishCommandTest, PartsAndSizesOverrideWhatADropWouldDo) {
  Outcome run = Run({Picture("whole.png", 640, 1200), "--parts", "1"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, Line("whole.png", "width=\"700\""));

  run = Run({Picture("narrow.png", 800, 1200), "--width", "320", "--parts", "1"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, Line("narrow.png", "width=\"320\" height=\"480\""));

  run = Run({Picture("free.png", 800, 1200), "--width", "300", "--height", "1000"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;  // 1000 rows propose 3 strips
  EXPECT_EQ(run.out, Line("free_1.png", "width=\"300\"") + Line("free_2.png", "width=\"300\"") +
                         Line("free_3.png", "width=\"300\""));
}

TEST_F(PublishCommandTest, FailuresExitWithOne) {
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":2,"times":4,"action":"drop"})"));
  // One strip at a time: the planned failures meet the second strip alone.
  Outcome run = Run({Picture("banner.png", 640, 1200), "--jobs", "1"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.out.find("*上传失败：banner_2.png，"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("1 张图片上传失败"), std::string::npos) << run.err;

  std::ofstream(dir_.path() / "notes.txt") << "not a picture";
  run = Run({(dir_.path() / "notes.txt").string()});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("不是能识别的图片"), std::string::npos);

  run = Run({Picture("small.png", 64, 600), "--parts", "601"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.out.find("分割数无效"), std::string::npos);

  run = Run({Picture("big.png", 64, 64), "--width", "100000", "--height", "100000"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("图片太大"), std::string::npos) << run.err;
}

// A closed port refuses every strip alike: the reason is said once, with the
// count and the names; on a terminal the progress line counts the failures
// as they come.
TEST_F(PublishCommandTest, StripsRefusedAlikeShareOneLine) {
  const std::string host = "127.0.0.1:" + std::to_string(testing::UnusedPort());
  Outcome run = testing::RunCliInProcess({"--upload-host", "http://" + host, "publish",
                                          Picture("banner.png", 640, 1200), "--jobs", "1"},
                                         dir_.path(), true);
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "*上传失败：3 张图片，连接被拒绝（" + host +
                         "）：banner_1.png、banner_2.png、banner_3.png\n");
  EXPECT_NE(run.err.find("1/3 张  0.0/"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("（已有 1 张失败）"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("3/3 张"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("（已有 3 张失败）"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("3 张图片上传失败"), std::string::npos) << run.err;
}

TEST_F(PublishCommandTest, AnAccountFailureEndsTheJobWithOneNotice) {
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","nth":2,"action":"status","status":401,"body":"{\"error\":\"expired token\"}"})"));
  Outcome run = Run({Picture("banner.png", 640, 1200), "--jobs", "1"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.out.find("*上传中止：上传凭证已过期（expired token），请检查电脑的时钟是否准确。"
                         "banner_2.png 没有保存，其余 1 张图片没有上传。"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("*上传失败："), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("2 张图片上传失败"), std::string::npos) << run.err;
}

// A JPEG cut short is refused whether it would be cut into strips, sent whole
// or resized first; nothing reaches the service.
TEST_F(PublishCommandTest, DamagedPicturesAreNeverPublished) {
  ImageObject image;
  image.Adopt(testing::MakePicture(64, 1200, testing::Distinct));
  const Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  const std::string cut =
      testing::WritePicture(dir_.path() / "cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 500))
          .string();
  const std::vector<std::vector<std::string>> runs = {
      {cut}, {cut, "--parts", "1"}, {cut, "--width", "32", "--parts", "1"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.size());
    Outcome run = Run(args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_NE(run.err.find("图片文件不完整或已损坏"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("<img"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(Stored("cut.jpg"));
  EXPECT_FALSE(Stored("cut_1.png"));
  EXPECT_FALSE(Stored("cut.png"));
}

// Smart cuts and a largest height: the rows --dry-run prints are the rows
// `slice` cuts and the rows the upload stores, none through a line of text and
// none over the height.
TEST_F(PublishCommandTest, SmartCutsAreTheSameRowsInThePlanTheSliceAndTheUpload) {
  const std::string page =
      testing::WritePicture(dir_.path() / "page.png", EncodePng(testing::DrawTextPage(320, 3000)))
          .string();
  const std::vector<std::string> cuts = {"--cuts", "smart", "--max-height", "400"};
  std::vector<std::string> args = {page, "--dry-run"};
  args.insert(args.end(), cuts.begin(), cuts.end());
  Outcome run = Run(args);
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  // "page_N.png <tab> first row <tab> rows" for each strip, then the lines.
  std::vector<std::pair<int, int>> planned;
  std::istringstream lines(run.out);
  for (std::string key; std::getline(lines, key, '\t');) {
    if (key.rfind("page_", 0) != 0) break;
    std::string first, rows;
    std::getline(lines, first, '\t');
    std::getline(lines, rows);
    planned.emplace_back(std::stoi(first), std::stoi(rows));
  }
  ASSERT_EQ(planned.size(), 8u) << run.out;  // 3000 rows in strips of at most 400
  bool moved = false;
  for (const auto& [first, rows] : planned) {
    EXPECT_LE(rows, 400);
    EXPECT_FALSE(testing::InTextLine(first - 1) && testing::InTextLine(first)) << first;
    moved = moved || first % (3000 / 8) != 0;
  }
  EXPECT_TRUE(moved);

  std::vector<std::string> slice = {"slice", page, (dir_.path() / "strips").string()};
  slice.insert(slice.end(), cuts.begin(), cuts.end());
  ASSERT_EQ(testing::RunCliInProcess(slice, dir_.path()).status, kExitSuccess);
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const fs::path strip = dir_.path() / "strips" / (std::to_string(i + 1) + ".png");
    std::ifstream in(strip, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(MeasurePicture(bytes).height, planned[i].second) << strip;
  }

  args = {page};
  args.insert(args.end(), cuts.begin(), cuts.end());
  run = Run(args);
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    std::string content;
    const std::string key = "page_" + std::to_string(i + 1) + ".png";
    ASSERT_TRUE(emulator_->Fetch(key, &content)) << key;
    EXPECT_EQ(MeasurePicture(Bytes(content.begin(), content.end())).height, planned[i].second)
        << key;
  }
}

// Where "\" is not the system's separator it is a character of a file name:
// the picture publishes under its whole name, and the printed link, which
// escapes the character, fetches what was stored.
TEST_F(PublishCommandTest, ABackslashInTheFileNameIsKeptInKeysAndLinks) {
  if (fs::path::preferred_separator == '\\') GTEST_SKIP() << "a folder separator here";
  Outcome run = Run({Picture("back\\slash.png", 64, 1200), "--parts", "2", "--links", "url"});
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, site_ + "/back%5Cslash_1.png\n" + site_ + "/back%5Cslash_2.png\n");
  for (const std::string n : {"1", "2"}) {
    std::string stored;
    ASSERT_TRUE(emulator_->Fetch("back\\slash_" + n + ".png", &stored)) << n;
    int status = 0;
    const std::string linked =
        testing::RawHttp(emulator_->port(), "GET", "/back%5Cslash_" + n + ".png", "", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(linked, stored);
    EXPECT_EQ(MeasurePicture(Bytes(stored.begin(), stored.end())).height, 600);
  }
  EXPECT_FALSE(Stored("slash_1.png"));
}

// A file name longer than the file system takes (255 bytes here) is said to be
// too long: a strip's, the whole picture's in another format, and the folder
// `slice` is to write into.
TEST_F(PublishCommandTest, NamesTooLongForTheFileSystemAreSaidToBe) {
  const std::string a250(250, 'a'), a251(251, 'a');
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::vector<std::string> keys;  // each refused
  } cases[] = {
      {a250 + ".png", {"--parts", "2"}, {a250 + "_1.png", a250 + "_2.png"}},
      {a251 + ".png", {"--parts", "1", "--format", "webp"}, {a251 + ".webp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front());
    std::vector<std::string> args = {Picture(c.file, 64, 1200)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome run = Run(args);
    EXPECT_EQ(run.status, kExitFailure);
    // One notice for the keys refused alike: one named, several counted and named.
    std::string named;
    for (const std::string& key : c.keys) {
      named += (named.empty() ? "" : "、") + key;
      EXPECT_FALSE(Stored(key));
    }
    const std::string notice = c.keys.size() == 1 ? "*上传失败：" + named + "，文件名太长，"
                                                  : "*上传失败：" + std::to_string(c.keys.size()) +
                                                        " 张图片，文件名太长，";
    EXPECT_NE(run.out.find(notice), std::string::npos) << run.out;
    if (c.keys.size() > 1) {
      EXPECT_TRUE(run.out.ends_with("：" + named + "\n")) << run.out;
    }
    EXPECT_NE(run.err.find(std::to_string(c.keys.size()) + " 张图片上传失败"), std::string::npos)
        << run.err;
  }

  const std::string folder = (dir_.path() / std::string(256, 'd')).string();
  Outcome sliced =
      testing::RunCliInProcess({"slice", Picture("page.png", 64, 1200), "2", folder}, dir_.path());
  EXPECT_EQ(sliced.status, kExitFailure);
  EXPECT_NE(sliced.err.find("文件名太长，无法创建目录"), std::string::npos) << sliced.err;
}

TEST_F(PublishCommandTest, AnIncompleteAccountSendsNothing) {
  std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary) << "ak||bucket|" << site_;
  Outcome run = Run({Picture("banner.png", 640, 1200)});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("请先填写 Secret"), std::string::npos) << run.err;
  EXPECT_EQ(emulator_->Log(), "[]");
}

TEST_F(PublishCommandTest, DryRunPrintsThePlanAndSendsNothing) {
  Outcome run = Run({Picture("banner.png", 640, 1201), "--dry-run"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "banner_1.png\t0\t400\nbanner_2.png\t400\t400\nbanner_3.png\t800\t401\n" +
                         Line("banner_1.png", "width=\"700\"") +
                         Line("banner_2.png", "width=\"700\"") +
                         Line("banner_3.png", "width=\"700\""));

  // The other options shape the plan as they shape the upload.
  run = Run({Picture("narrow.png", 800, 1200), "--width", "320", "--parts", "1", "--dry-run"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "narrow.png\t0\t480\n" + Line("narrow.png", "width=\"320\" height=\"480\""));

  run = Run({Picture("small.png", 64, 600), "--parts", "601", "--dry-run"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.out.find("分割数无效"), std::string::npos) << run.out;

  EXPECT_EQ(emulator_->Log(), "[]");  // not one request reached the service
  EXPECT_TRUE(fs::is_empty(dir_.path() / "tmp"));
}

// --links changes the lines only: the same keys go up, and the upload prints
// what the dry run shows.
TEST_F(PublishCommandTest, LinksChoosesTheFormatOfTheLines) {
  const std::string picture = Picture("banner.png", 640, 1200);
  const std::string plan = "banner_1.png\t0\t600\nbanner_2.png\t600\t600\n";
  struct Case {
    const char* format;
    std::string lines;
  } cases[] = {
      {"html", Line("banner_1.png", "width=\"700\"") + Line("banner_2.png", "width=\"700\"")},
      {"markdown", "![](" + site_ + "/banner_1.png)\n![](" + site_ + "/banner_2.png)\n"},
      {"url", site_ + "/banner_1.png\n" + site_ + "/banner_2.png\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Outcome run = Run({picture, "--parts", "2", "--links", c.format, "--dry-run"});
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, plan + c.lines);
    run = Run({picture, "--parts", "2", "--links", c.format});
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, c.lines);
    EXPECT_TRUE(Stored("banner_2.png"));
  }
}

// --format gives the keys its extension in the plan and the upload alike, and
// the strips' size is told on standard error, apart from the lines.
TEST_F(PublishCommandTest, FormatChoosesTheKeysAndTheSizeIsTold) {
  const std::string picture = Picture("banner.png", 640, 1200);
  Outcome run = Run({picture, "--parts", "2", "--links", "url", "--format", "webp", "--dry-run"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  const std::string lines = site_ + "/banner_1.webp\n" + site_ + "/banner_2.webp\n";
  EXPECT_EQ(run.out, "banner_1.webp\t0\t600\nbanner_2.webp\t600\t600\n" + lines);
  run = Run({picture, "--parts", "2", "--links", "url", "--format", "webp", "--quality", "70"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, lines);
  EXPECT_TRUE(Stored("banner_2.webp"));
  EXPECT_NE(run.err.find("共 2 张 WebP，"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("约为 PNG 的"), std::string::npos) << run.err;

  emulator_->ClearLog(true);
  run = Run({picture, "--parts", "2", "--format", "bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("png、jpeg 或 webp"), std::string::npos) << run.err;
  EXPECT_EQ(Run({picture, "--parts", "2", "--format", "png", "--lossless"}).status, 2);
  EXPECT_EQ(emulator_->Log(), "[]");
}

TEST_F(PublishCommandTest, TheSiteIsTrimmedOrRefusedBeforeAnythingIsSent) {
  const testing::EmulatorAccount& a = emulator_->account();
  auto settings = [&](const std::string& site) {
    std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary)
        << a.accessKey << "|" << a.secretKey << "|" << a.bucket << "|" << site;
  };
  settings(" " + site_ + "/ ");
  Outcome run = Run({Picture("banner.png", 640, 1200), "--parts", "2"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, Line("banner_1.png", "width=\"700\"") + Line("banner_2.png", "width=\"700\""));

  emulator_->ClearLog(true);
  for (const std::string& site : {std::string("cdn.example.com"), std::string(""),
                                  "http://" + emulator_->hostPort() + "\r\n/x"}) {
    settings(site);
    for (bool dryRun : {false, true}) {
      std::vector<std::string> args = {Picture("banner.png", 640, 1200)};
      if (dryRun) args.push_back("--dry-run");
      run = Run(args);
      EXPECT_EQ(run.status, kExitFailure) << site;
      EXPECT_NE(
          (run.out + run.err)
              .find(site.find('\n') == std::string::npos ? "Site 网址无效" : "Site 含有换行符"),
          std::string::npos)
          << run.out << run.err;
    }
  }
  EXPECT_EQ(emulator_->Log(), "[]");
}

TEST_F(PublishCommandTest, TheSettingsFileIsReadPastWhatEditorsAdd) {
  const testing::EmulatorAccount& a = emulator_->account();
  std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary)
      << "\xEF\xBB\xBF" << a.accessKey << "|" << a.secretKey << "|" << a.bucket << "|" << site_
      << "\r\n";
  Outcome run = Run({Picture("banner.png", 640, 1200), "--parts", "1"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, Line("banner.png", "width=\"700\""));  // no line break inside
  EXPECT_TRUE(Stored("banner.png"));

  // A line break inside a field is refused on loading, for every command.
  emulator_->ClearLog(true);
  std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary)
      << a.accessKey << "\r\nX-Injected: 1|" << a.secretKey << "|" << a.bucket << "|" << site_;
  run = Run({Picture("banner.png", 640, 1200)});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("设置中的 ID 含有换行符，不能使用"), std::string::npos) << run.err;
  EXPECT_EQ(emulator_->Log(), "[]");
}

// Several pictures: one job, each picture's lines after a line naming it, the
// options for every one; a picture that cannot be taken is named and skipped
// while the others go on, and only a job that stored everything exits with 0.
TEST_F(PublishCommandTest, SeveralPicturesArePublishedInTurnUnderTheirNames) {
  const std::string a = Picture("a.png", 640, 1200);
  const std::string b = Picture("b.png", 300, 1200);
  Outcome run = Run({a, b, "--parts", "2"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "========= a.png =========\n" + Line("a_1.png", "width=\"700\"") +
                         Line("a_2.png", "width=\"700\"") + "========= b.png =========\n" +
                         Line("b_1.png", "width=\"300\"") + Line("b_2.png", "width=\"300\""));
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::is_empty(dir_.path() / "tmp"));

  std::ofstream(dir_.path() / "notes.txt") << "not a picture";
  emulator_->ClearLog(true);
  run = Run({a, (dir_.path() / "notes.txt").string(), b});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "========= a.png =========\n" + Line("a_1.png", "width=\"700\"") +
                         Line("a_2.png", "width=\"700\"") + Line("a_3.png", "width=\"700\"") +
                         "========= notes.txt =========\n"
                         "*不是可以识别的图片，没有上传：notes.txt\n"
                         "========= b.png =========\n" +
                         Line("b_1.png", "width=\"300\"") + Line("b_2.png", "width=\"300\"") +
                         Line("b_3.png", "width=\"300\""));
  EXPECT_NE(run.err.find("3 张图片中有 1 张没有全部上传"), std::string::npos) << run.err;
  EXPECT_TRUE(Stored("b_3.png"));

  // A count one picture cannot take is refused for it alone.
  run = Run({Picture("short.png", 64, 300), b, "--parts", "400"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(
      run.out.find("========= short.png =========\n\n========= 操作信息 ===========\n*分割数无效"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(Line("b_400.png", "width=\"300\"")), std::string::npos);

  // The dry run: each plan under its heading, nothing sent.
  emulator_->ClearLog(true);
  run = Run({a, b, "--dry-run"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out.find("========= a.png =========\n"), 0u) << run.out;
  EXPECT_NE(run.out.find("========= b.png =========\n"), std::string::npos) << run.out;
  EXPECT_EQ(emulator_->Log(), "[]");
}

TEST_F(PublishCommandTest, UsageErrorsExitWithTwo) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{},
                                             {"a.png", "--height", "10"},
                                             {"a.png", "--width", "0"},
                                             {"a.png", "--width", "x"},
                                             {"a.png", "--parts"},
                                             {"a.png", "--jobs"},
                                             {"a.png", "--jobs", "0"},
                                             {"a.png", "--jobs", "17"},
                                             {"a.png", "--jobs", "2.5"},
                                             {"a.png", "--names", "sha1"},
                                             {"a.png", "--bogus"}}) {
    Outcome run = Run(args);
    EXPECT_EQ(run.status, kExitUsage) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace tessellon

namespace tessellon {
namespace {

TEST_F(PublishCommandTest, PublishingAgainSucceedsRefusesChangesOrReplacesThem) {
  const fs::path picture = dir_.path() / "banner.png";
  testing::WritePicture(picture, testing::MakePng(60, 1200));
  const std::string lines = Line("banner_1.png", "width=\"60\"") +
                            Line("banner_2.png", "width=\"60\"") +
                            Line("banner_3.png", "width=\"60\"");
  for (int run = 0; run < 2; ++run) {
    const Outcome published = Run({picture.string(), "--parts", "3"});
    EXPECT_EQ(published.status, kExitSuccess) << published.err;
    EXPECT_EQ(published.out, lines);
  }

  // Row 700 lies in the second strip.
  testing::WritePicture(picture, testing::MakeChangedPng(60, 1200, {700}));
  Outcome run = Run({picture.string(), "--parts", "3"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, Line("banner_1.png", "width=\"60\"") + Line("banner_3.png", "width=\"60\"") +
                         "*已有同名文件且内容不同：banner_2.png（勾选\"覆盖同名\"可替换）\n");

  emulator_->ClearLog();
  run = Run(
      {picture.string(), "--parts", "3", "--overwrite", "--fusion-host", emulator_->serviceHost()});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, lines + "*CDN 缓存已刷新：1 个链接，今日还可刷新 499 个\n");
  EXPECT_EQ(emulator_->Refreshes(),
            "{\"requests\":[[\"" + site_ + "/banner_2.png\"]],\"urlSurplusDay\":499}");

  // A refresh that fails is said and leaves the exit status alone. The host
  // comes from the environment this time.
  testing::WritePicture(picture, testing::MakeChangedPng(60, 1200, {0}));
  emulator_->ClearLog();
  ASSERT_TRUE(emulator_->SetRefreshQuota(0));
  setenv("TESSELLON_FUSION_HOST", emulator_->serviceHost().c_str(), 1);
  run = Run({picture.string(), "--parts", "3", "--overwrite"});
  unsetenv("TESSELLON_FUSION_HOST");
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(Count("refresh"), 1);
  EXPECT_NE(run.out.find("*CDN 缓存没有刷新：今日的刷新额度已用完（400034）"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace tessellon

namespace tessellon {
namespace {

// --names content: keys carry the fingerprint of the strips' bytes, the dry
// run shows its place, and publishing again sends only the strips that
// changed, saying on standard error how many it did not send.
TEST_F(PublishCommandTest, ContentNamesSendOnlyWhatChanged) {
  const fs::path picture = dir_.path() / "banner.png";
  testing::WritePicture(picture, testing::MakePng(60, 1200));
  // What the bucket holds is asked of the emulator too.
  auto Run = [this](std::vector<std::string> args) {
    const std::string h = emulator_->serviceHost();
    args.insert(args.begin(), {"--upload-host", h, "--rs-host", h, "publish"});
    return testing::RunCliInProcess(args, dir_.path());
  };
  Outcome run = Run({picture.string(), "--parts", "3", "--names", "content", "--dry-run"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out,
            "banner_1-????????.png\t0\t400\nbanner_2-????????.png\t400\t400\n"
            "banner_3-????????.png\t800\t400\n" +
                Line("banner_1-????????.png", "width=\"60\"") +
                Line("banner_2-????????.png", "width=\"60\"") +
                Line("banner_3-????????.png", "width=\"60\""));
  EXPECT_EQ(emulator_->Log(), "[]");

  const std::regex line("<img src=\"" + site_ + "/banner_[123]-[0-9a-f]{8}\\.png\" .*\n");
  const Outcome first = Run({picture.string(), "--parts", "3", "--names", "content"});
  EXPECT_EQ(first.status, kExitSuccess) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(Count("mkfile") + Count("form"), 3);
  std::vector<std::string> lines;
  std::istringstream told(first.out);
  for (std::string one; std::getline(told, one);) lines.push_back(one + "\n");
  ASSERT_EQ(lines.size(), 3u) << first.out;
  for (const std::string& one : lines) EXPECT_TRUE(std::regex_match(one, line)) << one;

  emulator_->ClearLog();
  run = Run({picture.string(), "--parts", "3", "--names", "content"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, first.out);
  EXPECT_EQ(run.err, "3 张图片空间里已有，未重新上传\n");
  EXPECT_EQ(Count("mkfile") + Count("form"), 0);

  // Row 700 lies in the second strip: it alone goes up, under a new key.
  testing::WritePicture(picture, testing::MakeChangedPng(60, 1200, {700}));
  emulator_->ClearLog();
  run = Run({picture.string(), "--parts", "3", "--names", "content"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.err, "2 张图片空间里已有，未重新上传\n");
  EXPECT_EQ(Count("mkfile") + Count("form"), 1);
  std::istringstream again(run.out);
  std::vector<std::string> edited;
  for (std::string one; std::getline(again, one);) edited.push_back(one + "\n");
  ASSERT_EQ(edited.size(), 3u) << run.out;
  EXPECT_EQ(edited[0], lines[0]);
  EXPECT_NE(edited[1], lines[1]);
  EXPECT_TRUE(std::regex_match(edited[1], line)) << edited[1];
  EXPECT_EQ(edited[2], lines[2]);
}

}  // namespace
}  // namespace tessellon
