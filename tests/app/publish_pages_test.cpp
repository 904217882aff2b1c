// Several pictures published in one job against the storage emulator: each a
// page of its own under a heading naming its picture, in the order given, a
// picture that cannot be taken named and skipped, and one stop for the job.

#include "app/publish/publish_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "app/present/pages_text.h"
#include "app/present/publish_text.h"
#include "app/workspace/drop_command.h"
#include "codec/encoding.h"
#include "tests/app/picture_files.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::MakePng;
using testing::WritePicture;

class PublishPagesTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    site_ = "http://" + emulator_->hostPort();
  }

  fs::path Picture(const std::string& name, int width, int height) {
    return WritePicture(folder_ / name, MakePng(width, height));
  }
  // A page read by the job when its turn comes.
  static PageSource FromFile(const fs::path& file) {
    PageSource source;
    source.file = file;
    return source;
  }

  // Runs the job, one strip at a time; each picture read by the job is cut
  // into the count `counts_` gives its name (the proposed count otherwise).
  PagesOutcome Publish(std::vector<PageSource> sources) {
    output_.clear();
    PagesObserver observer;
    observer.publish.note = [this](const PublishNote& note) { output_ += PublishNoteText(note); };
    observer.page = [this](const PageNote& note) { output_ += PageNoteText(note); };
    observer.progress = [this](const PagesProgress& progress) {
      progress_.push_back(progress);
      if (afterProgress_) afterProgress_(progress);
    };
    observer.pageEnded = [this](const WorkingPicture& picture, const PageResult& page) {
      ended_.push_back(AnsiToUtf8(picture.pictureName) + " " +
                       std::to_string(page.outcome.stored.size()));
    };
    PagePlanner planner = [this](WorkingPicture& picture, const DropOutcome& taken,
                                 std::string&) -> std::optional<PublishPlan> {
      auto count = counts_.find(AnsiToUtf8(picture.pictureName));
      return MakePublishPlan(
          picture, count != counts_.end() ? count->second : std::to_string(taken.sliceCount),
          site_);
    };
    PublishJob job;
    job.jobs = 1;
    job.stop = stop_.get_token();
    return PublishPages(client_, std::move(sources), planner, folder_ / "temp", observer,
                        emulator_->serviceHost(), {}, job);
  }

  // The line of a strip `width` wide, or with `height` of a whole picture.
  std::string Line(const std::string& key, int width, int height = 0) {
    return "<img src=\"" + site_ + "/" + key + "\" width=\"" + std::to_string(width) +
           (height > 0 ? "\" height=\"" + std::to_string(height) : std::string()) +
           "\" border=\"0\" vspace=\"0\" hspace=\"0\" "
           "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }

  Text site_;
  std::string output_;
  std::vector<PagesProgress> progress_;
  std::vector<std::string> ended_;  // "NAME STORED" for each page published
  std::map<std::string, std::string> counts_;
  std::function<void(const PagesProgress&)> afterProgress_;
  std::stop_source stop_;
};

// The window's job: its picture taken already with the count typed, the
// others read in turn and cut into the count their drop proposes.
TEST_F(PublishPagesTest, ThreePicturesArePagesOfTheirOwnInTheOrderGiven) {
  DropOutcome first = ReadDroppedPicture({Picture("first.png", 640, 1200)});
  ASSERT_TRUE(first.picture);
  PageSource taken;
  taken.file = first.file;
  taken.plan = MakePublishPlan(*first.picture, "2", site_);
  taken.picture = std::move(first.picture);
  std::vector<PageSource> sources;
  sources.push_back(std::move(taken));
  sources.push_back(FromFile(Picture("商品图.png", 300, 400)));
  sources.push_back(FromFile(Picture("third.png", 640, 1200)));
  const PagesOutcome outcome = Publish(std::move(sources));

  EXPECT_EQ(output_, "========= first.png =========\r\n" + Line("first_1.png", 700) +
                         Line("first_2.png", 700) + "========= 商品图.png =========\r\n" +
                         Line("%E5%95%86%E5%93%81%E5%9B%BE.png", 300, 400) +
                         "========= third.png =========\r\n" + Line("third_1.png", 700) +
                         Line("third_2.png", 700) + Line("third_3.png", 700));
  EXPECT_TRUE(outcome.AllStored());
  EXPECT_FALSE(outcome.cancelled);
  ASSERT_EQ(outcome.pages.size(), 3u);
  EXPECT_EQ(outcome.pages[1].outcome.stored, std::vector<std::string>{"商品图.png"});
  EXPECT_EQ(outcome.pages[2].plan.items.size(), 3u);
  EXPECT_EQ(ended_, (std::vector<std::string>{"first 2", "商品图 1", "third 3"}));

  // One progress for the job: it never goes back, and ends full.
  ASSERT_FALSE(progress_.empty());
  for (std::size_t i = 1; i < progress_.size(); ++i) {
    EXPECT_GE(progress_[i].page, progress_[i - 1].page);
    EXPECT_GE(progress_[i].fraction, progress_[i - 1].fraction) << i;
    EXPECT_EQ(progress_[i].pages, 3);
  }
  EXPECT_EQ(progress_.back().fraction, 1.0);

  const PublishOutcome all = CombinedOutcome(outcome);
  EXPECT_EQ(all.end, PublishEnd::kDone);
  EXPECT_EQ(all.uploaded, 6);
  EXPECT_EQ(all.stored.size(), 6u);
  EXPECT_FALSE(all.sizes);
}

TEST_F(PublishPagesTest, APictureThatCannotBeTakenIsNamedAndSkipped) {
  std::ofstream(folder_ / "notes.txt") << "not a picture";
  std::vector<PageSource> sources;
  sources.push_back(FromFile(Picture("a.png", 60, 400)));
  sources.push_back(FromFile(folder_ / "notes.txt"));
  sources.push_back(FromFile(folder_ / "missing.png"));
  sources.push_back(FromFile(Picture("c.png", 60, 400)));
  const PagesOutcome outcome = Publish(std::move(sources));

  EXPECT_EQ(output_, "========= a.png =========\r\n" + Line("a.png", 60, 400) +
                         "========= notes.txt =========\r\n"
                         "*不是可以识别的图片，没有上传：notes.txt\r\n"
                         "========= missing.png =========\r\n"
                         "*文件不存在，没有上传：missing.png\r\n"
                         "========= c.png =========\r\n" +
                         Line("c.png", 60, 400));
  ASSERT_EQ(outcome.pages.size(), 4u);
  EXPECT_EQ(outcome.pages[1].state, PageState::kSkipped);
  EXPECT_EQ(outcome.pages[1].skipped.code, ReasonCode::kNotAPicture);
  EXPECT_EQ(outcome.pages[2].state, PageState::kSkipped);
  EXPECT_TRUE(PageStored(outcome.pages[3]));
  EXPECT_TRUE(Stored("c.png"));
  EXPECT_FALSE(outcome.AllStored());
  EXPECT_EQ(CombinedOutcome(outcome).end, PublishEnd::kSomeFailed);
  EXPECT_EQ(ended_.size(), 2u);  // only pages published are recorded
}

// The stop comes once the second picture's first strip is stored, while its
// second is held by the service: that picture ends with its own stop notice,
// and the third is never read nor sent.
TEST_F(PublishPagesTest, AStopEndsThePictureUnderWayAndStartsNoOther) {
  counts_ = {{"a", "2"}, {"b", "3"}, {"c", "2"}};
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":4,"action":"delay","seconds":2})"));
  afterProgress_ = [this](const PagesProgress& progress) {
    if (progress.page == 1 && progress.current.stripsDone >= 1) stop_.request_stop();
  };
  std::vector<PageSource> sources;
  sources.push_back(FromFile(Picture("a.png", 60, 800)));
  sources.push_back(FromFile(Picture("b.png", 60, 1200)));
  sources.push_back(FromFile(Picture("c.png", 60, 800)));
  const PagesOutcome outcome = Publish(std::move(sources));

  EXPECT_EQ(output_, "========= a.png =========\r\n" + Line("a_1.png", 60) + Line("a_2.png", 60) +
                         "========= b.png =========\r\n" + Line("b_1.png", 60) +
                         "*已取消，以下图片没有上传：b_2.png、b_3.png\r\n"
                         "*已取消，以下图片没有开始上传：c.png\r\n");
  EXPECT_TRUE(outcome.cancelled);
  ASSERT_EQ(outcome.pages.size(), 3u);
  EXPECT_TRUE(PageStored(outcome.pages[0]));
  EXPECT_TRUE(outcome.pages[1].outcome.cancelled);
  EXPECT_EQ(outcome.pages[2].state, PageState::kNotStarted);
  EXPECT_FALSE(Stored("b_2.png"));
  EXPECT_FALSE(Stored("c_1.png"));
  EXPECT_FALSE(fs::exists(folder_ / "temp" / "c"));
  const PublishOutcome all = CombinedOutcome(outcome);
  EXPECT_EQ(all.end, PublishEnd::kCancelled);
  EXPECT_EQ(all.storedLines, Line("a_1.png", 60) + Line("a_2.png", 60) + Line("b_1.png", 60));
  // A form the stop cut off (it was settled by a stat) is served once its
  // delay is over, and stores its strip: wait for that, then forget it, so
  // that no later test meets it.
  for (int i = 0; i < 40 && testing::OfKind(Log(), "form").size() < 4 &&
                  !testing::OfKind(Log(), "stat").empty();
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  emulator_->ClearLog(true);
}

// One picture is told as a publish of it alone: no heading, nothing added.
TEST_F(PublishPagesTest, OnePictureIsToldAsItsOwnPublish) {
  std::vector<PageSource> sources;
  sources.push_back(FromFile(Picture("solo.png", 60, 400)));
  const PagesOutcome outcome = Publish(std::move(sources));
  EXPECT_EQ(output_, Line("solo.png", 60, 400));
  EXPECT_TRUE(outcome.AllStored());
  EXPECT_EQ(CombinedOutcome(outcome).storedLines, Line("solo.png", 60, 400));
}

}  // namespace
}  // namespace tessellon
