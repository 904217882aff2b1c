// A publish of strips sent several at once against the storage emulator: lines
// in strip order whatever order the uploads end in, the encoded strips held
// bounded, an account failure and a stop ending the job as when the strips go
// one after the other, and the whole job's progress; and the pipeline itself
// keeping one worker to strip order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "app/present/publish_text.h"
#include "app/publish/publish_command.h"
#include "app/publish/strip_pipeline.h"
#include "app/workspace/drop_command.h"
#include "imaging/image_object.h"
#include "platform/file_io.h"
#include "tests/app/picture_files.h"
#include "tests/imaging/crafted_pictures.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

class PublishPipelineTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    site_ = "http://" + emulator_->hostPort();
  }

  WorkingPicture Drop(const std::string& name, const Bytes& bytes) {
    fs::path file = testing::WritePicture(folder_ / name, bytes);
    DropOutcome outcome = DropPicture({file}, Temp());
    EXPECT_TRUE(outcome.picture.has_value());
    return outcome.picture.value_or(WorkingPicture());
  }
  WorkingPicture Drop(const std::string& name, int width, int height) {
    return Drop(name, testing::MakePng(width, height));
  }

  PublishOutcome Publish(const WorkingPicture& picture, const std::string& count,
                         const PublishJob& job) {
    output_.clear();
    finished_.clear();
    progress_.clear();
    PublishObserver observer;
    observer.note = [this](const PublishNote& note) {
      const std::string text = PublishNoteText(note);
      output_ += text;
    };
    observer.progress = [this](const std::string& key, std::int32_t percent) {
      if (percent == 100) finished_.push_back(key);
    };
    observer.jobProgress = [this](const PublishProgress& progress) {
      progress_.push_back(progress);
      if (onProgress_) onProgress_(progress);
    };
    PublishPlan plan = MakePublishPlan(picture, count, site_);
    return PublishPicture(client_, picture, plan, Temp(), observer, emulator_->serviceHost(), {},
                          job);
  }

  // What a damaged picture may leave on the service: at most the blocks of
  // strips sent before the check found the damage, never joined into an
  // object (no mkfile, no form), so the bucket holds nothing.
  void ExpectNothingStored() {
    for (const testing::LoggedRequest& r : Log()) EXPECT_EQ(r.kind, "mkblk");
    EXPECT_EQ(emulator_->Objects(), "{}");
  }

  static PublishJob Jobs(int jobs, int heldStrips = 0) {
    PublishJob job;
    job.jobs = jobs;
    job.heldStrips = heldStrips;
    return job;
  }

  std::string Line(const std::string& key, int width) {
    return "<img src=\"" + site_ + "/" + key + "\" width=\"" + std::to_string(width) +
           "\" border=\"0\" vspace=\"0\" hspace=\"0\" "
           "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
  }
  std::string Lines(const std::string& stem, int count, int width) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += Line(stem + "_" + std::to_string(i) + ".png", width);
    return lines;
  }
  int Count(const std::string& kind) {
    int n = 0;
    for (const auto& r : Log()) n += r.kind == kind;
    return n;
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }
  fs::path Temp() const { return folder_ / "temp"; }

  Text site_;
  std::string output_;
  std::vector<std::string> finished_;  // keys in the order their uploads ended
  std::vector<PublishProgress> progress_;
  std::function<void(const PublishProgress&)> onProgress_;
};

TEST_F(PublishPipelineTest, LinesKeepStripOrderWhenAnEarlyUploadEndsLast) {
  // The job's first form is held for two seconds, so the strip it belongs to
  // ends after strips behind it.
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","action":"delay","seconds":2})"));
  WorkingPicture picture = Drop("banner.png", 60, 3000);
  PublishOutcome outcome = Publish(picture, "6", Jobs(4));

  ASSERT_EQ(finished_.size(), 6u);
  // However slow the machine, the held strip ends after at least one behind it.
  ASSERT_FALSE(std::is_sorted(finished_.begin(), finished_.end())) << "the uploads ended in order";
  EXPECT_EQ(output_, Lines("banner", 6, 60));
  EXPECT_EQ(outcome.uploaded, 6);
  EXPECT_EQ(outcome.end, PublishEnd::kDone);
  EXPECT_EQ(outcome.stored,
            (std::vector<std::string>{"banner_1.png", "banner_2.png", "banner_3.png",
                                      "banner_4.png", "banner_5.png", "banner_6.png"}));
  // Uploaded from memory, and still written to the strip folder.
  for (int i = 1; i <= 6; ++i) {
    const std::string key = "banner_" + std::to_string(i) + ".png";
    std::string stored;
    ASSERT_TRUE(emulator_->Fetch(key, &stored)) << key;
    const Bytes written = ReadWholeFile(Temp() / "banner" / key);
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), written) << key;
  }
}

TEST_F(PublishPipelineTest, NoMoreEncodedStripsAreHeldThanTheBound) {
  // Every upload is slow, so the encoders, far quicker, run into the bound.
  ASSERT_TRUE(
      emulator_->PlanFailure(R"({"kind":"form","times":20,"action":"delay","seconds":0.2})"));
  WorkingPicture picture = Drop("tall.png", 40, 2000);
  PublishOutcome outcome = Publish(picture, "20", Jobs(2, 3));
  EXPECT_EQ(outcome.uploaded, 20);
  EXPECT_EQ(outcome.peakHeldStrips, 3);
  EXPECT_EQ(output_, Lines("tall", 20, 40));
}

TEST_F(PublishPipelineTest, AnAccountFailureStartsNoFurtherStripAndCountsTheUnsent) {
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","times":100,"action":"status","status":401,"body":"{\"error\":\"expired token\"}"})"));
  WorkingPicture picture = Drop("banner.png", 60, 5000);
  PublishOutcome outcome = Publish(picture, "10", Jobs(4));
  EXPECT_EQ(outcome.uploaded, 0);
  EXPECT_EQ(outcome.failed, 10);
  EXPECT_EQ(outcome.notStored.size(), 10u);
  EXPECT_EQ(outcome.end, PublishEnd::kSomeFailed);
  EXPECT_TRUE(std::regex_match(
      output_, std::regex("\\*上传中止：上传凭证已过期（expired token），请检查电脑的时钟是否准确。"
                          "banner_\\d+\\.png 没有保存，其余 9 张图片没有上传。\r\n")))
      << output_;
  // Only the strips under way when the first refusal came were sent.
  EXPECT_LE(Count("form"), 4);
  EXPECT_EQ(emulator_->Objects(), "{}");
}

TEST_F(PublishPipelineTest, AStopEndsTheUploadsUnderWayAndNamesEveryStripUnsent) {
  ASSERT_TRUE(
      emulator_->PlanFailure(R"({"kind":"form","times":100,"action":"delay","seconds":2})"));
  std::stop_source stop;
  // The stop comes once a strip is under way, its form held.
  onProgress_ = [&stop](const PublishProgress& progress) {
    if (!progress.key.empty()) stop.request_stop();
  };
  WorkingPicture picture = Drop("banner.png", 60, 4000);
  PublishJob job = Jobs(4);
  job.stop = stop.get_token();
  const auto start = std::chrono::steady_clock::now();
  PublishOutcome outcome = Publish(picture, "8", job);
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.end, PublishEnd::kCancelled);
  EXPECT_EQ(outcome.uploaded + outcome.failed, 0);
  EXPECT_EQ(outcome.notStored.size(), 8u);
  EXPECT_EQ(output_,
            "*已取消，以下图片没有上传：banner_1.png、banner_2.png、banner_3.png、banner_4.png、"
            "banner_5.png、banner_6.png、banner_7.png、banner_8.png\r\n");
  EXPECT_EQ(emulator_->Objects(), "{}");
  EXPECT_FALSE(Stored("banner_1.png"));
  // Each form the stop cut off was settled by one stat. The emulator still
  // serves them once their delay is over, storing their strips: wait for that,
  // then forget what they stored, so that no later test meets it.
  for (int i = 0; i < 40 && Count("form") < Count("stat"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  emulator_->ClearLog(true);
}

TEST_F(PublishPipelineTest, ProgressReachesEveryStripAndEveryByte) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    emulator_->ClearLog(true);
    WorkingPicture picture = Drop("banner.png", 200, 2500);
    PublishOutcome outcome = Publish(picture, "5", Jobs(jobs));
    ASSERT_EQ(outcome.uploaded, 5);
    std::int64_t bytes = 0;
    for (int i = 1; i <= 5; ++i) {
      bytes += static_cast<std::int64_t>(
          fs::file_size(Temp() / "banner" / ("banner_" + std::to_string(i) + ".png")));
    }
    ASSERT_FALSE(progress_.empty());
    const PublishProgress& last = progress_.back();
    EXPECT_EQ(last.strips, 5);
    EXPECT_EQ(last.stripsDone, 5);
    EXPECT_EQ(last.bytesAll, bytes);
    EXPECT_EQ(last.bytesKnown, bytes);
    EXPECT_EQ(last.bytesSent, bytes);
    EXPECT_EQ(last.key, "");
    for (size_t i = 1; i < progress_.size(); ++i) {
      EXPECT_GE(progress_[i].bytesSent, progress_[i - 1].bytesSent);
      EXPECT_GE(progress_[i].stripsDone, progress_[i - 1].stripsDone);
    }
    EXPECT_GT(outcome.seconds, 0);
  }
}

// A JPEG cut short shows its damage only at its last rows, read while earlier
// strips would already be going out: still nothing is sent.
TEST_F(PublishPipelineTest, ADamagedJpegSendsNothing) {
  ImageObject image;
  image.Adopt(testing::MakePicture(64, 1200, testing::Distinct));
  const Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  WorkingPicture picture = Drop("cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 300));
  PublishOutcome outcome = Publish(picture, "6", Jobs(4));
  EXPECT_TRUE(outcome.damaged);
  EXPECT_EQ(outcome.uploaded + outcome.failed, 0);
  EXPECT_EQ(
      output_,
      "\r\n========= 操作信息 ===========\r\n*图片文件不完整或已损坏。没有上传任何图片。\r\n");
  ExpectNothingStored();
}

// A PNG is read as it is sliced too: one garbled near the end of its image
// data shows its damage only at its last rows, yet nothing of it is stored.
// Its first strips, small beside the whole, are ready long before the check
// reaches the damage: their bytes go out, but never become objects.
TEST_F(PublishPipelineTest, APngDamagedInItsLastRowsStoresNothing) {
  ImageObject image;
  image.Adopt(
      testing::MakePicture(64, 16000, [](int x, int y) { return testing::Noise(x, y, true); }));
  Bytes png = image.EncodeToBytes(kEncodePng);
  for (std::size_t i = png.size() - 40; i < png.size() - 32; ++i) png[i] ^= 0x5A;
  WorkingPicture picture = Drop("late.png", png);
  PublishJob job = Jobs(4);
  job.sendBeforeCheckFromPixels = 0;
  PublishOutcome outcome = Publish(picture, "100", job);
  EXPECT_TRUE(outcome.damaged);
  EXPECT_EQ(outcome.uploaded + outcome.failed, 0);
  EXPECT_EQ(
      output_,
      "\r\n========= 操作信息 ===========\r\n*图片文件不完整或已损坏。没有上传任何图片。\r\n");
  ExpectNothingStored();
}

// One worker in order takes strip 0 first even when it is encoded long after
// the small strips behind it, and the strips waiting for it never fill the
// place it needs: no deadlock, no more held than the bound.
TEST(StripPipelineTest, InOrderOneWorkerSendsInLayoutOrderWhateverOrderTheStripsAreEncoded) {
  // A large noisy strip on top, slow to encode, then twenty small flat ones.
  constexpr int kWidth = 400, kTop = 1500, kSmall = 20, kSmallHeight = 8;
  ImageObject image;
  image.Adopt(testing::MakePicture(kWidth, kTop + kSmall * kSmallHeight, [](int x, int y) {
    if (y >= kTop) return 0xFF336699u;
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 2246822519u;
    h ^= h >> 15;
    h *= 2654435761u;
    return 0xFF000000u | (h & 0xFFFFFFu);
  }));
  const Bytes png = image.EncodeToBytes(kEncodePng);
  std::vector<StripRect> layout{{0, 0, kWidth, kTop}};
  for (int i = 0; i < kSmall; ++i)
    layout.push_back({0, kTop + i * kSmallHeight, kWidth, kSmallHeight});

  for (const int held : {1, 2, 4}) {
    SCOPED_TRACE(held);
    PipelineLimits limits;
    limits.jobs = 1;
    limits.heldStrips = held;
    limits.encoders = 4;
    limits.inOrder = true;
    std::vector<int> sent;
    const PipelineResult result = RunStripPipeline(
        png, layout, kSliceRows, limits,
        [&sent](int, int index, const Bytes& strip) {
          sent.push_back(strip.empty() ? -1 : index);
          return true;
        },
        {}, nullptr);
    EXPECT_TRUE(result.sliced);
    std::vector<int> inOrder(layout.size());
    for (std::size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = static_cast<int>(i);
    EXPECT_EQ(sent, inOrder);
    EXPECT_LE(result.state.peakHeld, held);
  }
}

}  // namespace
}  // namespace tessellon
