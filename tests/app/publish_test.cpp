// The upload command against the storage emulator: what is stored, under which
// keys, the lines written for it, and what a failure shows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "app/present/plan_description.h"
#include "app/present/publish_text.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_retry.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/pasted_picture.h"
#include "app/workspace/resize_command.h"
#include "codec/encoding.h"
#include "platform/file_io.h"
#include "tests/app/picture_files.h"
#include "tests/imaging/crafted_pictures.h"
#include "tests/storage/storage_fixture.h"
#include "tests/support/server_process.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::Cp936;
using testing::MakePng;
using testing::SizeOf;
using testing::WritePicture;

std::string Tail() {
  return "\" border=\"0\" vspace=\"0\" hspace=\"0\" "
         "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
}

class PublishTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    site_ = "http://" + emulator_->hostPort();
  }

  WorkingPicture Drop(const std::string& name, int width, int height) {
    fs::path file = WritePicture(folder_ / name, MakePng(width, height));
    DropOutcome outcome = DropPicture({file}, Temp());
    EXPECT_TRUE(outcome.picture.has_value());
    return outcome.picture.value_or(WorkingPicture());
  }

  // Publishes `picture` cut into `count`; replaced pictures' links are
  // refreshed through the emulator.
  PublishOutcome Publish(const WorkingPicture& picture, const std::string& count,
                         bool overwrite = false) {
    PublishPlan plan = MakePublishPlan(picture, count, site_);
    plan.overwrite = overwrite;
    return PublishPlanned(picture, plan);
  }

  // Publishes `picture` as `plan` says, `jobs` strips at once.
  PublishOutcome PublishPlanned(const WorkingPicture& picture, const PublishPlan& plan,
                                int jobs = 1) {
    output_.clear();
    PublishObserver observer;
    observer.note = [this](const PublishNote& note) {
      const std::string text = PublishNoteText(note);
      output_ += text;
      if (afterAppend_) afterAppend_();
    };
    observer.progress = [this](const std::string& key, std::int32_t percent) {
      progress_.push_back(key + " " + std::to_string(percent));
    };
    observer.jobProgress = [this](const PublishProgress& progress) {
      jobProgress_.push_back(progress);
      if (afterProgress_) afterProgress_(progress);
    };
    PublishJob job;
    job.jobs = jobs;
    job.stop = stop_.get_token();
    return PublishPicture(client_, picture, plan, Temp(), observer, emulator_->serviceHost(), {},
                          job);
  }

  // Drops a picture `name` that is MakePng's with the rows `rows` changed.
  WorkingPicture DropChanged(const std::string& name, int width, int height,
                             const std::vector<int>& rows) {
    fs::path file = WritePicture(folder_ / name, testing::MakeChangedPng(width, height, rows));
    DropOutcome outcome = DropPicture({file}, Temp());
    EXPECT_TRUE(outcome.picture.has_value());
    return outcome.picture.value_or(WorkingPicture());
  }

  Bytes Stored(const std::string& key) {
    std::string content;
    if (!emulator_->Fetch(key, &content)) return Bytes();
    return Bytes(content.begin(), content.end());
  }

  int Count(const std::string& kind) {
    int n = 0;
    for (const auto& r : Log()) n += r.kind == kind;
    return n;
  }

  fs::path Temp() const { return folder_ / "temp"; }

  Text site_;
  std::string output_;
  std::vector<std::string> progress_;
  std::vector<PublishProgress> jobProgress_;
  std::function<void()> afterAppend_;  // runs after each text the job shows
  // Runs after each report of the job's progress.
  std::function<void(const PublishProgress&)> afterProgress_;
  std::stop_source stop_;  // the stop of every job Publish runs
};

TEST_F(PublishTest, StripsAreWrittenUploadedAndListed) {
  WorkingPicture picture = Drop("banner.png", 640, 1600);
  PublishOutcome outcome = Publish(picture, "3");

  EXPECT_EQ(outcome.uploaded, 3);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.end, PublishEnd::kDone);
  EXPECT_TRUE(outcome.copyOutput);
  EXPECT_FALSE(outcome.lastLink);
  std::string expected;
  const char* sizes[] = {"640x533", "640x533", "640x534"};
  for (int i = 1; i <= 3; ++i) {
    const std::string key = "banner_" + std::to_string(i) + ".png";
    expected += "<img src=\"" + site_ + "/" + key + "\" width=\"700" + Tail();
    Bytes strip = ReadWholeFile(Temp() / "banner" / key);
    EXPECT_EQ(SizeOf(strip), sizes[i - 1]) << key;
    EXPECT_EQ(Stored(key), strip) << key;
  }
  EXPECT_EQ(output_, expected);
  // One form upload per strip, nothing through the resumable interface.
  EXPECT_EQ(Count("form"), 3);
  EXPECT_EQ(Count("mkblk") + Count("mkfile"), 0);
  EXPECT_EQ(progress_.back(), "banner_3.png 100");
}

// A strip over the form's limit goes through the resumable interface, in
// blocks; the small strip beside it in one form. Both are stored as cut.
TEST_F(PublishTest, AStripOverTheFormLimitGoesInBlocks) {
  // Noise above, one colour below: the first of two strips is a PNG of over
  // 4 MiB, the second a small one.
  ImageObject image;
  image.Adopt(testing::MakePicture(1000, 3000, [](int x, int y) {
    return y < 1500 ? testing::Noise(x, y, false) : 0xFF336699u;
  }));
  fs::path file = WritePicture(folder_ / "mixed.png", image.EncodeToBytes(kEncodePng));
  DropOutcome dropped = DropPicture({file}, Temp());
  ASSERT_TRUE(dropped.picture.has_value());
  const PublishOutcome outcome = Publish(*dropped.picture, "2");
  EXPECT_EQ(outcome.uploaded, 2);
  const Bytes large = ReadWholeFile(Temp() / "mixed" / "mixed_1.png");
  const Bytes small = ReadWholeFile(Temp() / "mixed" / "mixed_2.png");
  ASSERT_GT(static_cast<std::int64_t>(large.size()), kFormUploadLimit);
  ASSERT_LE(static_cast<std::int64_t>(small.size()), kFormUploadLimit);
  EXPECT_EQ(Stored("mixed_1.png"), large);
  EXPECT_EQ(Stored("mixed_2.png"), small);
  EXPECT_EQ(Count("mkblk"), 2);
  EXPECT_EQ(Count("mkfile"), 1);
  EXPECT_EQ(Count("form"), 1);
  EXPECT_EQ(progress_.back(), "mixed_2.png 100");
}

TEST_F(PublishTest, StoredPicturesAreThePlansRectanglesAndTheDryRunShowsTheirLines) {
  WorkingPicture picture = Drop("banner.png", 640, 1601);
  for (const char* count : {"1", "4"}) {
    const PublishPlan plan = MakePublishPlan(picture, count, site_);
    const std::string described = DescribePlan(plan);
    Publish(picture, count);
    ASSERT_EQ(Count("form"), static_cast<int>(plan.items.size())) << count;
    for (const PublishItem& item : plan.items) {
      EXPECT_EQ(SizeOf(Stored(item.key)),
                std::to_string(item.source.width) + "x" + std::to_string(item.source.height))
          << item.key;
    }
    std::string printed = output_;
    for (size_t at = printed.find('\r'); at != std::string::npos; at = printed.find('\r', at)) {
      printed.erase(at, 1);
    }
    EXPECT_EQ(described.substr(described.find("<img")), printed) << count;
    emulator_->ClearLog(true);
  }
}

TEST_F(PublishTest, WholePictureIsUploadedOnceAsDropped) {
  WorkingPicture picture = Drop("banner.png", 640, 1600);
  PublishOutcome outcome = Publish(picture, "1");

  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(Count("form"), 1);
  EXPECT_EQ(Stored("banner.png"), ReadWholeFile(picture.sourceFile));
  EXPECT_EQ(output_, "<img src=\"" + site_ + "/banner.png\" width=\"700" + Tail());
  ASSERT_TRUE(outcome.lastLink);
  EXPECT_EQ(*outcome.lastLink, site_ + "/banner.png");
  EXPECT_EQ(outcome.end, PublishEnd::kNone);
  EXPECT_TRUE(outcome.copyOutput);
}

// What goes up whole is what the drop read and the publish checked, not what
// the file holds by then: changed, or gone (as a pasted picture's file goes
// with an emptying of the working folder).
TEST_F(PublishTest, AWholePictureGoesAsTakenWhateverItsFileBecameSince) {
  WorkingPicture picture = Drop("banner.png", 640, 1600);
  WritePicture(picture.sourceFile, testing::MakeChangedPng(300, 200, {5}));
  PublishOutcome outcome = Publish(picture, "1");
  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(Stored("banner.png"), picture.data);
  EXPECT_EQ(output_, "<img src=\"" + site_ + "/banner.png\" width=\"700" + Tail());

  DropOutcome pasted = DropPastedPicture(MakePng(300, 400), "pasted.png", Temp());
  ASSERT_TRUE(pasted.picture.has_value());
  ASSERT_TRUE(fs::exists(pasted.picture->sourceFile));
  fs::remove_all(Temp());
  outcome = Publish(*pasted.picture, "1");
  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(Stored("pasted.png"), pasted.picture->data);
}

// A JPEG cut short after its header measures on the drop; whole or in strips,
// nothing of it is sent, and the output box says why.
TEST_F(PublishTest, DamagedPictureIsNeverSent) {
  ImageObject image;
  image.Adopt(testing::MakePicture(64, 1200, testing::Distinct));
  const Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  fs::path file = WritePicture(folder_ / "cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 300));
  DropOutcome dropped = DropPicture({file}, Temp());
  ASSERT_TRUE(dropped.picture.has_value());
  ASSERT_EQ(dropped.picture->height, 1200);
  for (const char* count : {"1", "3"}) {
    SCOPED_TRACE(count);
    PublishOutcome outcome = Publish(*dropped.picture, count);
    EXPECT_TRUE(outcome.damaged);
    EXPECT_EQ(outcome.uploaded + outcome.failed, 0);
    EXPECT_EQ(
        output_,
        "\r\n========= 操作信息 ===========\r\n*图片文件不完整或已损坏。没有上传任何图片。\r\n");
  }
  EXPECT_EQ(Count("form"), 0);
  EXPECT_EQ(Count("mkfile"), 0);
  EXPECT_EQ(Count("mkblk"), 0);
}

// A phone photo stored sideways (Exif orientation 6) is measured as shown; sent
// whole it goes as the file it is, browsers turning it, with the shown size in
// its line.
TEST_F(PublishTest, TurnedJpegGoesWholeAsItIsWithItsShownSize) {
  ImageObject image;
  image.Adopt(testing::MakePicture(400, 300, testing::Distinct));
  const Bytes jpeg = testing::WithExifOrientation(image.EncodeToBytes(kEncodeJpeg), 6);
  fs::path file = WritePicture(folder_ / "phone.jpg", jpeg);
  DropOutcome dropped = DropPicture({file}, Temp());
  ASSERT_TRUE(dropped.picture.has_value());
  EXPECT_EQ(dropped.picture->width, 300);
  EXPECT_EQ(dropped.picture->height, 400);
  PublishOutcome outcome = Publish(*dropped.picture, "1");
  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(Stored("phone.jpg"), jpeg);
  EXPECT_EQ(output_, "<img src=\"" + site_ + "/phone.jpg\" width=\"300\" height=\"400" + Tail());
}

TEST_F(PublishTest, WholePictureAfterAResizeIsTheResizedPng) {
  WorkingPicture picture = Drop("shoe.jpg", 800, 1200);
  ASSERT_TRUE(ResizeWorkingPicture(picture, ResizeMode::kProportional, "320", "", Temp()).resized);
  fs::remove_all(Temp());  // even when the copy has gone, the picture box's bytes go up

  PublishOutcome outcome = Publish(picture, "1");
  EXPECT_EQ(outcome.uploaded, 1);
  Bytes stored = Stored("shoe.jpg");
  EXPECT_EQ(stored, picture.data);
  EXPECT_EQ(SizeOf(stored), "320x480");
  EXPECT_EQ(output_, "<img src=\"" + site_ + "/shoe.jpg\" width=\"320\" height=\"480" + Tail());
}

TEST_F(PublishTest, WidthAttributesFollowThePicture) {
  struct Case {
    int width;
    int height;
    const char* count;
    const char* firstLine;
  } cases[] = {
      {300, 400, "1", "/p300.png\" width=\"300\" height=\"400"},
      {500, 800, "1", "/p500.png\" width=\"700"},
      {500, 800, "2", "/p500_1.png\" width=\"500"},
      {501, 800, "2", "/p501_1.png\" width=\"700"},
  };
  for (const Case& c : cases) {
    WorkingPicture picture = Drop("p" + std::to_string(c.width) + ".png", c.width, c.height);
    PublishOutcome outcome = Publish(picture, c.count);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(output_.rfind("<img src=\"" + site_ + c.firstLine + Tail(), 0), 0u) << output_;
  }
}

TEST_F(PublishTest, ChineseNamesAreStoredAndLinkedAsUtf8) {
  // A name with a blank, an underscore and Chinese characters.
  WorkingPicture picture = Drop("商品 图_新.png", 40, 1200);
  ASSERT_EQ(picture.pictureName, Cp936("商品 图_新"));
  PublishOutcome outcome = Publish(picture, "2");
  ASSERT_EQ(outcome.uploaded, 2);

  const std::string encoded = "%E5%95%86%E5%93%81%20%E5%9B%BE%5F%E6%96%B0";
  EXPECT_NE(output_.find(site_ + "/" + encoded + "_1.png\""), std::string::npos) << output_;
  // The link fetches the stored strip back from the site.
  int status = 0;
  std::string body =
      testing::RawHttp(emulator_->port(), "GET", "/" + encoded + "_2.png", "", &status);
  EXPECT_EQ(status, 200);
  Bytes strip = ReadWholeFile(Temp() / "商品 图_新" / "商品 图_新_2.png");
  EXPECT_EQ(Bytes(body.begin(), body.end()), strip);
  EXPECT_EQ(Stored("商品 图_新_2.png"), strip);
}

TEST_F(PublishTest, EveryLinkFetchesItsObjectWhateverTheName) {
  // Marks that would start a query, a fragment or an escape, or close the
  // attribute, in the name and in the extension.
  for (const char* file : {"a?b#c%41 &.png", "say \"hi\" <b>.png", "shoe.p#g?%"}) {
    emulator_->ClearLog(true);
    WorkingPicture picture = Drop(file, 60, 1200);
    for (const char* count : {"1", "2"}) {
      const PublishPlan plan = MakePublishPlan(picture, count, site_);
      PublishOutcome outcome = Publish(picture, count);
      ASSERT_EQ(outcome.uploaded, static_cast<int>(plan.items.size())) << file << output_;
      for (const PublishItem& item : plan.items) {
        ASSERT_EQ(item.link.rfind(site_ + "/", 0), 0u) << item.link;
        int status = 0;
        const std::string body =
            testing::RawHttp(emulator_->port(), "GET", item.link.substr(site_.size()), "", &status);
        EXPECT_EQ(status, 200) << item.link;
        EXPECT_EQ(Bytes(body.begin(), body.end()), Stored(AnsiToUtf8(item.key))) << item.link;
        // The line's one src attribute holds the link, and the line no other quote.
        EXPECT_NE(output_.find("<img src=\"" + item.link + "\" width=\""), std::string::npos)
            << output_;
      }
    }
  }
}

TEST_F(PublishTest, StripsStayInsideTheWorkingFolderWhateverTheName) {
  // File name, the picture's name, and the strip folder chosen for it.
  struct Case {
    const char* file;
    const char* name;
    const char* folder;
  } cases[] = {
      {"...png", "..", "_.."},
      {"..png", ".", "_."},
      {"....png", "...", "_..."},
      {".png", "", "_"},
      {"..banner.png", "..banner", "..banner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(Temp());
    WorkingPicture picture = Drop(c.file, 60, 1200);
    ASSERT_EQ(picture.pictureName, c.name);
    PublishOutcome outcome = Publish(picture, "2");
    EXPECT_EQ(outcome.uploaded, 2) << output_;
    for (int i = 1; i <= 2; ++i) {
      // The keys keep the picture's name.
      const std::string key = std::string(c.name) + "_" + std::to_string(i) + ".png";
      const Bytes strip = ReadWholeFile(Temp() / c.folder / key);
      EXPECT_FALSE(strip.empty()) << key;
      EXPECT_EQ(Stored(key), strip) << key;
    }
    // Nothing beside the dropped pictures outside the working folder, and only
    // the strip folder inside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      EXPECT_TRUE(entry.path() == Temp() || entry.path() == folder_ / c.file) << entry.path();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(Temp())) {
      EXPECT_EQ(entry.path(), Temp() / c.folder);
    }
    fs::remove(folder_ / c.file);
  }
}

// A strip whose file name, or whose folder's name, is longer than the file
// system takes (255 bytes here) is refused with that reason rather than a bare
// write failure; the strips whose names fit are stored as usual.
TEST_F(PublishTest, ANameTooLongForTheFileSystemIsSaidSo) {
  struct Case {
    std::string file;       // the dropped file
    std::string name;       // the picture's name put in its place, when given
    std::string count;      // strips
    std::set<int> tooLong;  // the strips refused
  } cases[] = {
      // "_1.png" takes a 254-byte file name past 255.
      {std::string(250, 'a') + ".png", "", "2", {1, 2}},
      // 249 bytes: "_9.png" still fits, "_10.png" does not.
      {std::string(249, 'b') + ".png", "", "10", {10}},
      // A name no file system here holds: the strip folder cannot be made.
      {"banner.png", std::string(300, 'c'), "2", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.size());
    emulator_->ClearLog(true);
    WorkingPicture picture = Drop(c.file, 60, 1200);
    if (!c.name.empty()) picture.pictureName = c.name;
    PublishOutcome outcome = Publish(picture, c.count);
    const int count = std::stoi(c.count);
    EXPECT_EQ(outcome.failed, static_cast<int>(c.tooLong.size())) << output_;
    EXPECT_EQ(outcome.uploaded, count - outcome.failed) << output_;
    // The strips refused share one notice: one is named in it, several are
    // counted and then named.
    std::string refusedKeys;
    for (int i = 1; i <= count; ++i) {
      const std::string key = picture.pictureName + "_" + std::to_string(i) + ".png";
      const bool refused = c.tooLong.count(i) > 0;
      if (refused) refusedKeys += (refusedKeys.empty() ? "" : "、") + key;
      EXPECT_EQ(Stored(key).empty(), refused) << i;
    }
    const std::string notice =
        c.tooLong.size() == 1
            ? "*上传失败：" + refusedKeys + "，文件名太长，"
            : "*上传失败：" + std::to_string(c.tooLong.size()) + " 张图片，文件名太长，";
    EXPECT_NE(output_.find(notice), std::string::npos) << output_;
    EXPECT_TRUE(output_.ends_with("后再拖入" + std::string(c.tooLong.size() == 1 ? "" : "：") +
                                  (c.tooLong.size() == 1 ? "" : refusedKeys) + "\r\n"))
        << output_;
    EXPECT_EQ(output_.find("上传失败"), output_.rfind("上传失败")) << output_;
    fs::remove(folder_ / c.file);
  }
}

TEST_F(PublishTest, FailedUploadsGetANoticeInsteadOfALine) {
  struct Case {
    const char* plan;
    const char* reason;
  } cases[] = {
      {R"({"kind":"form","times":4,"action":"status","status":599,"body":"{\"error\":\"boom\"}"})",
       "boom"},
      {R"({"kind":"form","times":4,"action":"status","status":503,"body":"busy"})",
       "存储服务返回 HTTP 503"},
      {R"({"kind":"form","times":4,"action":"drop"})", "连接中断"},
      {R"({"kind":"form","times":4,"action":"not_json"})", "存储服务的回复无法识别"},
      {R"({"kind":"form","times":4,"action":"status","status":200,"body":"[]"})",
       "存储服务没有确认保存：[]"},
      {R"({"kind":"form","action":"status","status":400,"body":"{\"error\":\"boom\"}"})", "boom"},
  };
  for (const Case& c : cases) {
    emulator_->ClearLog(true);
    ASSERT_TRUE(emulator_->PlanFailure(c.plan)) << c.plan;
    WorkingPicture picture = Drop("banner.png", 60, 1200);
    PublishOutcome outcome = Publish(picture, "2");
    EXPECT_EQ(outcome.uploaded, 1) << c.plan;
    EXPECT_EQ(outcome.failed, 1) << c.plan;
    EXPECT_EQ(outcome.end, PublishEnd::kSomeFailed) << c.plan;
    EXPECT_EQ(output_.find("banner_1.png\" width"), std::string::npos) << output_;
    EXPECT_NE(output_.find(std::string("*上传失败：banner_1.png，") + c.reason), std::string::npos)
        << c.plan << "\n"
        << output_;
    EXPECT_NE(output_.find("banner_2.png\" width"), std::string::npos) << output_;
    EXPECT_TRUE(Stored("banner_1.png").empty()) << c.plan;
  }
}

TEST_F(PublishTest, AStripThatMeetsPassingFailuresIsStillStored) {
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","nth":3,"times":2,"action":"status","status":503,"body":"busy"})"));
  WorkingPicture picture = Drop("banner.png", 60, 2500);
  PublishOutcome outcome = Publish(picture, "5");
  EXPECT_EQ(outcome.uploaded, 5);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.end, PublishEnd::kDone);
  EXPECT_EQ(output_.find("上传失败"), std::string::npos) << output_;
  EXPECT_EQ(Count("form"), 7);
  EXPECT_EQ(Stored("banner_3.png"), ReadWholeFile(Temp() / "banner" / "banner_3.png"));
}

// A refusal of the account on strip 2 of 5 ends the publish with one notice
// that names the cause, says what to check and counts the 3 strips not sent.
TEST_F(PublishTest, AnAccountFailureEndsThePublishWithOneNotice) {
  const struct {
    int status;
    const char* error;
    const char* notice;
  } cases[] = {
      {401, "bad token", "*上传中止：存储服务不接受账号的签名（bad token），请检查 ID 和 Secret。"},
      {401, "expired token",
       "*上传中止：上传凭证已过期（expired token），请检查电脑的时钟是否准确。"},
      {403, "request time too skewed",
       "*上传中止：电脑的时钟与存储服务相差太多（request time too skewed），"
       "请检查电脑的时钟是否准确。"},
      {631, "no such bucket", "*上传中止：存储空间不存在（no such bucket），请检查 Bucket。"},
      {403, "key doesn't match with scope",
       "*上传中止：文件名不在上传凭证允许的范围内（key doesn't match with scope）。"},
  };
  WorkingPicture picture = Drop("banner.png", 60, 2500);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    emulator_->ClearLog(true);
    ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":2,"action":"status","status":)" +
                                       std::to_string(c.status) + R"(,"body":"{\"error\":\")" +
                                       c.error + R"(\"}"})"));
    PublishOutcome outcome = Publish(picture, "5");
    EXPECT_EQ(outcome.uploaded, 1);
    EXPECT_EQ(outcome.failed, 4);
    EXPECT_EQ(outcome.end, PublishEnd::kSomeFailed);
    EXPECT_EQ(output_, "<img src=\"" + site_ + "/banner_1.png\" width=\"60" + Tail() + c.notice +
                           "banner_2.png 没有保存，其余 3 张图片没有上传。\r\n");
    EXPECT_EQ(Count("form"), 2);
  }

  // On the last strip there is nothing left to count.
  emulator_->ClearLog(true);
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","nth":5,"action":"status","status":631,"body":"{\"error\":\"no such bucket\"}"})"));
  PublishOutcome outcome = Publish(picture, "5");
  EXPECT_EQ(outcome.uploaded, 4);
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_NE(output_.find("请检查 Bucket。banner_5.png 没有保存。\r\n"), std::string::npos)
      << output_;

  // A picture sent whole gets the same notice, clock advice included.
  emulator_->ClearLog(true);
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","action":"status","status":401,"body":"{\"error\":\"expired token\"}"})"));
  outcome = Publish(picture, "1");
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_EQ(output_,
            "*上传中止：上传凭证已过期（expired token），请检查电脑的时钟是否准确。"
            "banner.png 没有保存。\r\n");
}

TEST_F(PublishTest, UnreachableServiceStoresNothingAndSaysSo) {
  const std::string host = "127.0.0.1:" + std::to_string(testing::UnusedPort());
  client_.SetAccount("ak", "sk", "bucket", "http://" + host);
  WorkingPicture picture = Drop("banner.png", 60, 100);
  PublishOutcome outcome = Publish(picture, "1");
  EXPECT_EQ(outcome.uploaded, 0);
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_FALSE(outcome.lastLink);
  EXPECT_EQ(output_, "*上传失败：banner.png，连接被拒绝（" + host + "）\r\n");
  EXPECT_EQ(outcome.end, PublishEnd::kSomeFailed);

  // Every strip meets the same closed port: the reason is said once, with the
  // count and the names, however many uploads run at once.
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    picture = Drop("banner.png", 60, 1200);
    outcome = PublishPlanned(picture, MakePublishPlan(picture, "3", site_), jobs);
    EXPECT_EQ(outcome.failed, 3);
    EXPECT_EQ(output_, "*上传失败：3 张图片，连接被拒绝（" + host +
                           "）：banner_1.png、banner_2.png、banner_3.png\r\n");
  }
}

// Pictures not stored are told after the lines of those stored, one notice
// for each reason, in the order the reasons first came, naming the first five
// pictures of a longer list. Meanwhile the progress counts them.
TEST_F(PublishTest, FailuresOfOneReasonShareOneNotice) {
  // Strips 1-3 and 5-7 get one answer, strip 4 another; strip 8 is stored.
  for (int strip : {1, 2, 3, 5, 6, 7}) {
    ASSERT_TRUE(emulator_->PlanFailure(
        R"({"kind":"form","nth":)" + std::to_string(strip) +
        R"(,"action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
  }
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","nth":4,"action":"status","status":400,"body":"{\"error\":\"bang\"}"})"));
  WorkingPicture picture = Drop("banner.png", 60, 1600);
  const PublishOutcome outcome = Publish(picture, "8");
  EXPECT_EQ(outcome.failed, 7);
  EXPECT_EQ(outcome.notStored.size(), 7u);
  EXPECT_EQ(output_, "<img src=\"" + site_ + "/banner_8.png\" width=\"60" + Tail() +
                         "*上传失败：6 张图片，boom：banner_1.png、banner_2.png、banner_3.png、"
                         "banner_5.png、banner_6.png 等\r\n"
                         "*上传失败：banner_4.png，bang\r\n");
  // Before the last strip ended, the progress said failures were happening.
  bool toldEarly = false;
  int failed = 0;
  for (const PublishProgress& progress : jobProgress_) {
    EXPECT_GE(progress.stripsFailed, failed);  // never going back
    failed = progress.stripsFailed;
    toldEarly = toldEarly || (progress.stripsFailed > 0 && progress.stripsDone < progress.strips);
  }
  EXPECT_TRUE(toldEarly);
  EXPECT_EQ(failed, 7);
}

// A retry sends only the strips the first job did not store, under the same
// keys, and tells the whole page's lines in page order; its outcome lists the
// whole page, counting as uploaded only what it sent.
TEST_F(PublishTest, ARetrySendsOnlyWhatWasNotStoredAndTellsTheWholePage) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    emulator_->ClearLog(true);
    for (int strip : {2, 4}) {
      ASSERT_TRUE(emulator_->PlanFailure(
          R"({"kind":"form","nth":)" + std::to_string(strip) +
          R"(,"action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
    }
    WorkingPicture picture = Drop("banner.png", 60, 1000);
    const PublishPlan plan = MakePublishPlan(picture, "5", site_);
    const PublishOutcome first = PublishPlanned(picture, plan);  // one at a time: strips 2 and 4
    ASSERT_EQ(first.failed, 2);
    const std::optional<PublishPlan> retry = RetryPlan(plan, first);
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(retry->storedBefore, (std::vector<bool>{true, false, true, false, true}));

    emulator_->ClearLog();
    const PublishOutcome again = PublishPlanned(picture, *retry, jobs);
    EXPECT_EQ(Count("form"), 2);
    std::string page;
    std::vector<std::string> keys;
    std::vector<Text> links;
    for (const PublishItem& item : plan.items) {
      page += AnsiToUtf8(item.line);
      keys.push_back(AnsiToUtf8(item.key));
      links.push_back(item.link);
      EXPECT_EQ(Stored(AnsiToUtf8(item.key)), ReadWholeFile(Temp() / "banner" / item.key));
    }
    EXPECT_EQ(output_, page);
    EXPECT_EQ(again.uploaded, 2);
    EXPECT_EQ(again.failed, 0);
    EXPECT_EQ(again.end, PublishEnd::kDone);
    EXPECT_EQ(again.stored, keys);
    EXPECT_EQ(again.storedLinks, links);
    EXPECT_EQ(again.storedLines, page);
    ASSERT_FALSE(jobProgress_.empty());
    // The progress ends full: the strips stored before count as sent.
    EXPECT_EQ(jobProgress_.back().stripsDone, 5);
    EXPECT_GT(jobProgress_.back().bytesAll, 0);
    EXPECT_EQ(jobProgress_.back().bytesSent, jobProgress_.back().bytesAll);
    EXPECT_FALSE(RetryPlan(*retry, again).has_value());
  }
}

TEST_F(PublishTest, AStopStartsNoFurtherPictureAndNamesTheUnsentOnes) {
  // The second strip fails on its own; the stop comes as the progress counts
  // its failure, while the third, sent meanwhile, is held by the service.
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","nth":2,"action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":3,"action":"delay","seconds":3})"));
  afterProgress_ = [this](const PublishProgress& progress) {
    if (progress.stripsFailed > 0) stop_.request_stop();
  };
  WorkingPicture picture = Drop("banner.png", 60, 1600);
  const auto start = std::chrono::steady_clock::now();
  PublishOutcome outcome = Publish(picture, "4");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(10));

  const std::string line1 = "<img src=\"" + site_ + "/banner_1.png\" width=\"60" + Tail();
  EXPECT_EQ(output_, line1 + "*上传失败：banner_2.png，boom\r\n" +
                         "*已取消，以下图片没有上传：banner_3.png、banner_4.png\r\n");
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.end, PublishEnd::kCancelled);
  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_EQ(outcome.stored, std::vector<std::string>{"banner_1.png"});
  EXPECT_EQ(outcome.notStored,
            (std::vector<std::string>{"banner_2.png", "banner_3.png", "banner_4.png"}));
  EXPECT_EQ(outcome.storedLines, line1);
  // The third strip was at most under way; the fourth was never sent.
  EXPECT_GE(Count("form"), 2);
  EXPECT_LE(Count("form"), 3);
  EXPECT_TRUE(Stored("banner_3.png").empty());
  EXPECT_FALSE(fs::exists(Temp() / "banner" / "banner_4.png"));
  // A held form the stop cut off (it was settled by a stat) is served once its
  // delay is over, and stores its strip: wait for that, then forget it, so
  // that no later test meets it.
  for (int i = 0; i < 40 && Count("form") < 3 && Count("stat") > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  emulator_->ClearLog(true);
}

TEST_F(PublishTest, AStopBeforeTheStartSendsNothing) {
  stop_.request_stop();
  for (const char* count : {"1", "3"}) {
    WorkingPicture picture = Drop("banner.png", 60, 1200);
    PublishOutcome outcome = Publish(picture, count);
    EXPECT_TRUE(outcome.cancelled) << count;
    EXPECT_EQ(outcome.end, PublishEnd::kCancelled) << count;
    EXPECT_TRUE(outcome.stored.empty()) << count;
    EXPECT_EQ(outcome.storedLines, "") << count;
    EXPECT_EQ(outcome.uploaded + outcome.failed, 0) << count;
    EXPECT_FALSE(outcome.lastLink) << count;
  }
  EXPECT_EQ(output_, "*已取消，以下图片没有上传：banner_1.png、banner_2.png、banner_3.png\r\n");
  EXPECT_TRUE(Log().empty());
}

TEST_F(PublishTest, CountsThatCannotWorkUploadNothing) {
  WorkingPicture picture = Drop("banner.png", 60, 1200);
  for (const char* count : {"", "0", " 1", "01", "abc", "-3", "1201"}) {
    PublishOutcome outcome = Publish(picture, count);
    EXPECT_EQ(outcome.uploaded + outcome.failed, 0) << count;
    EXPECT_FALSE(outcome.copyOutput) << count;
    EXPECT_NE(output_.find("分割数无效"), std::string::npos) << count;
  }
  WorkingPicture nothing;
  PublishOutcome outcome = Publish(nothing, "3");
  EXPECT_EQ(outcome.uploaded + outcome.failed, 0);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace tessellon

namespace tessellon {
namespace {

// The img line of `key` in a picture 60 pixels wide.
std::string Line60(const Text& site, const std::string& key) {
  return "<img src=\"" + site + "/" + key + "\" width=\"60" + Tail();
}

TEST_F(PublishTest, PublishingTheSamePictureAgainIsASuccess) {
  for (const char* count : {"3", "1"}) {
    SCOPED_TRACE(count);
    emulator_->ClearLog(true);
    WorkingPicture picture = Drop("banner.png", 60, 1200);
    const PublishOutcome first = Publish(picture, count);
    const std::string firstOutput = output_;
    picture = Drop("banner.png", 60, 1200);
    const PublishOutcome again = Publish(picture, count);
    EXPECT_EQ(again.failed, 0);
    EXPECT_EQ(again.uploaded, first.uploaded);
    EXPECT_EQ(again.stored, first.stored);
    EXPECT_EQ(again.end, first.end);
    EXPECT_EQ(output_, firstOutput);
    EXPECT_TRUE(again.replaced.empty());
    EXPECT_EQ(Count("refresh"), 0);
  }
}

TEST_F(PublishTest, AChangedStripIsRefusedWithItsNoticeUnlessOverwriteIsChosen) {
  WorkingPicture picture = Drop("banner.png", 60, 1600);
  ASSERT_EQ(Publish(picture, "4").uploaded, 4);
  const Bytes oldStrip2 = Stored("banner_2.png");
  // Row 500 lies in the second of four strips of 400 rows.
  picture = DropChanged("banner.png", 60, 1600, {500});

  emulator_->ClearLog();
  PublishOutcome outcome = Publish(picture, "4");
  // The refusal follows the lines of the strips stored, as every failure does.
  EXPECT_EQ(output_, Line60(site_, "banner_1.png") + Line60(site_, "banner_3.png") +
                         Line60(site_, "banner_4.png") +
                         "*已有同名文件且内容不同：banner_2.png（勾选\"覆盖同名\"可替换）\r\n");
  EXPECT_EQ(outcome.uploaded, 3);
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_EQ(outcome.notStored, std::vector<std::string>{"banner_2.png"});
  EXPECT_EQ(outcome.end, PublishEnd::kSomeFailed);
  EXPECT_EQ(Stored("banner_2.png"), oldStrip2);
  EXPECT_EQ(Count("refresh"), 0);

  emulator_->ClearLog();
  outcome = Publish(picture, "4", true);
  EXPECT_EQ(outcome.uploaded, 4);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.end, PublishEnd::kDone);
  EXPECT_EQ(outcome.replaced, std::vector<std::string>{"banner_2.png"});
  EXPECT_EQ(Stored("banner_2.png"), ReadWholeFile(Temp() / "banner" / "banner_2.png"));
  EXPECT_NE(Stored("banner_2.png"), oldStrip2);
  EXPECT_EQ(output_, Line60(site_, "banner_1.png") + Line60(site_, "banner_2.png") +
                         Line60(site_, "banner_3.png") + Line60(site_, "banner_4.png") +
                         "*CDN 缓存已刷新：1 个链接，今日还可刷新 499 个\r\n");
  // Four inserts, the replacing request, then the refresh of the one link replaced.
  const std::vector<testing::LoggedRequest> log = Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log.back().kind, "refresh");
  EXPECT_EQ(Count("form"), 5);
  EXPECT_EQ(emulator_->Refreshes(),
            "{\"requests\":[[\"" + site_ + "/banner_2.png\"]],\"urlSurplusDay\":499}");
}

TEST_F(PublishTest, SixtyOneReplacedStripsAreRefreshedInTwoRequests) {
  WorkingPicture picture = Drop("tall.png", 60, 1220);
  ASSERT_EQ(Publish(picture, "61").uploaded, 61);
  std::vector<int> everyStrip;
  for (int y = 0; y < 1220; y += 20) everyStrip.push_back(y);
  picture = DropChanged("tall.png", 60, 1220, everyStrip);
  const PublishOutcome outcome = Publish(picture, "61", true);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.replaced.size(), 61u);
  EXPECT_TRUE(
      output_.ends_with("*CDN 缓存已刷新：60 个链接，今日还可刷新 440 个\r\n"
                        "*CDN 缓存已刷新：1 个链接，今日还可刷新 439 个\r\n"))
      << output_;
  EXPECT_EQ(Count("refresh"), 2);
}

TEST_F(PublishTest, AFailedRefreshLeavesTheReplacedPictureStored) {
  const std::string notRefreshed =
      "，1 个替换过的链接没有刷新，CDN 可能在缓存过期前仍显示旧图片\r\n";
  const struct {
    const char* name;
    int quota;
    const char* plan;
    std::string notice;
  } cases[] = {
      {"over quota", 0, nullptr,
       "*CDN 缓存没有刷新：今日的刷新额度已用完（400034）" + notRefreshed},
      {"another code", 500,
       R"({"kind":"refresh","action":"status","status":200,"body":"{\"code\":400031,\"error\":\"invalid url\"}"})",
       "*CDN 缓存没有刷新：刷新服务返回 400031（invalid url）" + notRefreshed},
      {"no answer", 500, R"({"kind":"refresh","times":4,"action":"drop"})",
       "*CDN 缓存没有刷新：连接中断" + notRefreshed},
  };
  int version = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores the picture over the previous case's.
    WorkingPicture picture = DropChanged("banner.png", 60, 100, {version++});
    Publish(picture, "1");
    picture = DropChanged("banner.png", 60, 100, {version});
    emulator_->ClearLog();
    ASSERT_TRUE(emulator_->SetRefreshQuota(c.quota));
    if (c.plan != nullptr) {
      ASSERT_TRUE(emulator_->PlanFailure(c.plan));
    }
    const PublishOutcome outcome = Publish(picture, "1", true);
    EXPECT_EQ(outcome.uploaded, 1);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.end, PublishEnd::kNone);  // a whole picture's success leaves the status alone
    ASSERT_TRUE(outcome.lastLink.has_value());
    EXPECT_EQ(outcome.replaced, std::vector<std::string>{"banner.png"});
    EXPECT_EQ(output_, "<img src=\"" + site_ + "/banner.png\" width=\"60\" height=\"100" + Tail() +
                           c.notice);
    EXPECT_EQ(Stored("banner.png"), picture.data);
  }
}

}  // namespace
}  // namespace tessellon
