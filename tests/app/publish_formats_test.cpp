// Publishing in a chosen format against the storage emulator: the keys and
// links each format gives, the MIME type every upload declares (the emulator
// keeps it with each object), the bytes stored, and the strips' size told.

#include <gtest/gtest.h>
#include <webp/decode.h>

#include "app/present/publish_text.h"
#include "app/present/strip_size_summary.h"
#include "app/publish/publish_command.h"
#include "app/workspace/drop_command.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "tests/app/picture_files.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon {
namespace {

// The strips' size line a publish's outcome gives; empty when it has none.
std::string SizeSummary(const PublishOutcome& outcome) {
  return outcome.sizes ? StripSizeSummary(*outcome.sizes) : std::string();
}

namespace fs = std::filesystem;
using testing::MakePng;
using testing::SizeOf;
using testing::WritePicture;

class PublishFormatsTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    site_ = "http://" + emulator_->hostPort();
  }

  WorkingPicture Drop(const std::string& name, const Bytes& bytes) {
    DropOutcome outcome = DropPicture({WritePicture(folder_ / name, bytes)}, Temp());
    EXPECT_TRUE(outcome.picture.has_value());
    return outcome.picture.value_or(WorkingPicture());
  }

  PublishOutcome Publish(const WorkingPicture& picture, const std::string& count,
                         const std::optional<StripFormat>& format, int jobs) {
    output_.clear();
    PublishObserver observer;
    observer.note = [this](const PublishNote& note) {
      const std::string text = PublishNoteText(note);
      output_ += text;
    };
    const PublishPlan plan = MakePublishPlan(picture, count, site_, LinkFormat::kUrl, {}, format);
    PublishJob job;
    job.jobs = jobs;
    return PublishPicture(client_, picture, plan, Temp(), observer, emulator_->serviceHost(), {},
                          job);
  }

  Bytes Stored(const std::string& key) {
    std::string content;
    if (!emulator_->Fetch(key, &content)) return Bytes();
    return Bytes(content.begin(), content.end());
  }

  // The MIME type the emulator keeps for `key`; empty when it holds none.
  std::string StoredMimeType(const std::string& key) {
    const std::string objects = emulator_->Objects();
    const std::size_t at = objects.find("\"" + key + "\"");
    if (at == std::string::npos) return "";
    const std::size_t field = objects.find("\"mimeType\"", at);
    if (field == std::string::npos) return "";
    const std::size_t start = objects.find('"', objects.find(':', field)) + 1;
    return objects.substr(start, objects.find('"', start) - start);
  }

  // "WxH" of stored bytes in any of the three formats.
  static std::string SizeOfAny(const Bytes& bytes) {
    int width = 0, height = 0;
    if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) {
      return std::to_string(width) + "x" + std::to_string(height);
    }
    return SizeOf(bytes);
  }

  fs::path Temp() const { return folder_ / "temp"; }

  Text site_;
  std::string output_;
};

TEST_F(PublishFormatsTest, KeysLinksAndMimeTypesFollowTheFormatChosen) {
  // A JPEG named .jpg: with no format chosen its strips keep that extension
  // but are PNG files, and are declared as such.
  const Bytes jpeg = EncodeJpeg(testing::MakePicture(300, 900, testing::Distinct), 90);
  const struct {
    std::optional<StripFormat> format;
    const char* extension;
    const char* mime;
  } cases[] = {{std::nullopt, ".jpg", "image/png"},
               {StripFormat{StripEncoding::kPng}, ".png", "image/png"},
               {StripFormat{StripEncoding::kJpeg, 80}, ".jpg", "image/jpeg"},
               {StripFormat{StripEncoding::kWebp, 80}, ".webp", "image/webp"},
               {StripFormat{StripEncoding::kWebp, 85, true}, ".webp", "image/webp"}};
  int jobs = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mime + std::string(" ") + c.extension);
    jobs = jobs == 1 ? 4 : 1;  // the one-by-one and the pipelined publish alike
    emulator_->ClearLog(true);
    WorkingPicture picture = Drop("photo.jpg", jpeg);
    const PublishOutcome outcome = Publish(picture, "3", c.format, jobs);
    ASSERT_EQ(outcome.uploaded, 3);
    std::vector<Bytes> png;
    ASSERT_TRUE(SlicePicture(picture.data, png, 3, kSliceRows));
    std::string links;
    for (int i = 1; i <= 3; ++i) {
      const std::string key = "photo_" + std::to_string(i) + c.extension;
      links += site_ + "/" + key + "\r\n";
      const Bytes stored = Stored(key);
      EXPECT_EQ(SizeOfAny(stored), "300x300") << key;
      EXPECT_EQ(StoredMimeType(key), c.mime) << key;
      EXPECT_EQ(SniffedMimeType(stored.data(), stored.size()), c.mime) << key;
      // PNG, chosen or not, is today's bytes.
      if (std::string(c.mime) == "image/png") {
        EXPECT_EQ(stored, png[i - 1]) << key;
      }
    }
    EXPECT_EQ(output_, links);
    // Each strip went in one form: the type stored is its file part's.
    const std::vector<testing::LoggedRequest> log = testing::ParseLog(emulator_->Log());
    ASSERT_EQ(log.size(), 3u);
    for (const testing::LoggedRequest& r : log) EXPECT_EQ(r.kind, "form");
    EXPECT_NE(SizeSummary(outcome).find("共 3 张"), std::string::npos) << SizeSummary(outcome);
    const bool compared = SizeSummary(outcome).find("约为 PNG 的") != std::string::npos;
    EXPECT_EQ(compared, c.format && c.format->encoding != StripEncoding::kPng)
        << SizeSummary(outcome);
  }
}

TEST_F(PublishFormatsTest, AWholePictureGoesAsItIsOrInTheFormatChosen) {
  // A PNG named .jpg goes up as it is, declared as the PNG it is.
  WorkingPicture picture = Drop("fake.jpg", MakePng(200, 150));
  ASSERT_EQ(Publish(picture, "1", std::nullopt, 4).uploaded, 1);
  EXPECT_EQ(Stored("fake.jpg"), picture.data);
  EXPECT_EQ(StoredMimeType("fake.jpg"), "image/png");
  EXPECT_EQ(output_, site_ + "/fake.jpg\r\n");
  EXPECT_EQ(SizeSummary(Publish(picture, "1", std::nullopt, 4)), "");  // no strips

  // With a format chosen it is encoded in it, under that extension.
  ASSERT_EQ(Publish(picture, "1", StripFormat{StripEncoding::kWebp, 85, true}, 4).uploaded, 1);
  const Bytes webp = Stored("fake.webp");
  EXPECT_EQ(SizeOfAny(webp), "200x150");
  EXPECT_EQ(StoredMimeType("fake.webp"), "image/webp");
  EXPECT_EQ(output_, site_ + "/fake.webp\r\n");
}

TEST_F(PublishFormatsTest, PicturesLongerThanTheFormatHoldsAreRefusedByThePlan) {
  WorkingPicture picture;
  picture.pictureName = "long";
  picture.pictureExtension = ".png";
  picture.width = 790;
  picture.height = 40000;
  const StripFormat webp{StripEncoding::kWebp};
  for (const char* count : {"1", "2"}) {  // 40000 rows, or two strips of 20000
    const PublishPlan plan = MakePublishPlan(picture, count, site_, LinkFormat::kHtml, {}, webp);
    EXPECT_TRUE(plan.items.empty()) << count;
    EXPECT_NE(PlanRefusalText(plan.refusal).find("16383"), std::string::npos) << count;
  }
  // Strips within the bound are planned, under the format's extension.
  const PublishPlan plan = MakePublishPlan(picture, "3", site_, LinkFormat::kHtml, {}, webp);
  ASSERT_EQ(plan.items.size(), 3u);
  EXPECT_EQ(plan.items[2].key, "long_3.webp");
  EXPECT_EQ(plan.items[2].link, site_ + "/long_3.webp");
  EXPECT_EQ(plan.format, webp);
  // JPEG holds it whole.
  EXPECT_EQ(
      MakePublishPlan(picture, "1", site_, LinkFormat::kHtml, {}, StripFormat{StripEncoding::kJpeg})
          .items.front()
          .key,
      "long.jpg");
}

}  // namespace
}  // namespace tessellon
