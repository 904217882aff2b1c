// Publishing with content names against the storage emulator: keys settled
// from the bytes sent, what the bucket holds already not sent again (as the
// page library or the service's stat says), and an edit inside one strip
// sending that strip alone.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

#include "app/present/publish_text.h"
#include "app/publish/content_names.h"
#include "app/publish/publish_command.h"
#include "app/workspace/drop_command.h"
#include "codec/encoding.h"
#include "json/json_document.h"
#include "storage/etag.h"
#include "tests/app/picture_files.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::MakePng;
using testing::WritePicture;

class ContentNamesPublishTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    site_ = "http://" + emulator_->hostPort();
  }

  WorkingPicture DropBytes(const std::string& name, const Bytes& png) {
    const fs::path file = WritePicture(folder_ / name, png);
    DropOutcome outcome = DropPicture({file}, Temp());
    EXPECT_TRUE(outcome.picture.has_value());
    return outcome.picture.value_or(WorkingPicture());
  }

  PublishPlan Plan(const WorkingPicture& picture, const std::string& count,
                   const std::optional<StripFormat>& format = std::nullopt) {
    return MakePublishPlan(picture, count, site_, LinkFormat::kUrl, {}, format, NameMode::kContent);
  }

  // Publishes as `plan` says, 4 strips at once, with `known` as the page
  // library; the lines told are in `lines_`.
  PublishOutcome Publish(const WorkingPicture& picture, const PublishPlan& plan,
                         const KnownEtag& known = nullptr) {
    lines_.clear();
    output_.clear();
    emulator_->ClearLog();
    PublishObserver observer;
    observer.note = [this](const PublishNote& note) {
      output_ += PublishNoteText(note);
      if (note.kind == PublishNote::Kind::kStored) lines_.push_back(note.line);
    };
    observer.jobProgress = [this](const PublishProgress& progress) { last_ = progress; };
    PublishJob job;
    job.jobs = 4;
    job.knownEtag = known;
    return PublishPicture(client_, picture, plan, Temp(), observer, emulator_->serviceHost(), {},
                          job);
  }

  // Requests of the last job that stored an object (an upload's last step).
  int Uploads() {
    int n = 0;
    for (const auto& r : Log()) n += r.kind == "mkfile" || r.kind == "form";
    return n;
  }
  int Stats() { return static_cast<int>(testing::OfKind(Log(), "stat").size()); }

  // The keys (UTF-8) the bucket holds.
  std::set<std::string> Keys() {
    JsonDocument objects;
    std::set<std::string> keys;
    if (!objects.Parse(emulator_->Objects())) return keys;
    std::vector<Text> names;
    objects.Keys(names);
    keys.insert(names.begin(), names.end());
    return keys;
  }

  // The etag of what the bucket holds under `key` (UTF-8), as a page library
  // that recorded it would know it.
  std::optional<std::string> EtagStored(const std::string& key) {
    std::string content;
    if (!emulator_->Fetch(key, &content)) return std::nullopt;
    return EtagOf(Bytes(content.begin(), content.end()));
  }

  fs::path Temp() const { return folder_ / "temp"; }

  Text site_;
  std::vector<std::string> lines_;
  std::string output_;
  PublishProgress last_;
};

// The picture of 8 strips of 200 rows published twice unchanged sends it
// once; with one row inside strip 5 changed, the third publish sends strip 5
// alone, under a new key, and the first key of strip 5 stays in the bucket.
TEST_F(ContentNamesPublishTest, AnEditInsideOneStripSendsThatStripAlone) {
  const WorkingPicture first = DropBytes("page.png", MakePng(300, 1600));
  const PublishPlan plan = Plan(first, "8");
  ASSERT_EQ(plan.items.size(), 8u);
  PublishOutcome outcome = Publish(first, plan);
  EXPECT_EQ(outcome.uploaded, 8);
  EXPECT_EQ(outcome.alreadyStored, 0);
  EXPECT_EQ(Uploads(), 8);
  const std::vector<std::string> firstLines = lines_;
  const std::vector<std::string> firstKeys = outcome.stored;
  ASSERT_EQ(firstKeys.size(), 8u);
  for (std::size_t i = 0; i < firstKeys.size(); ++i) {
    // page_N-XXXXXXXX.png, the fingerprint of the strip's bytes as stored.
    std::string content;
    ASSERT_TRUE(emulator_->Fetch(firstKeys[i], &content));
    EXPECT_EQ(firstKeys[i], "page_" + std::to_string(i + 1) + "-" +
                                ContentFingerprint(Bytes(content.begin(), content.end())) + ".png");
    EXPECT_EQ(firstLines[i], site_ + "/" + firstKeys[i] + "\r\n");
  }

  // The same picture again: every key is stored with the same bytes.
  outcome = Publish(first, plan);
  EXPECT_EQ(outcome.uploaded, 0);
  EXPECT_EQ(outcome.alreadyStored, 8);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.end, PublishEnd::kDone);
  EXPECT_EQ(Uploads(), 0);
  EXPECT_EQ(Stats(), 8);  // no library: one stat each
  EXPECT_EQ(lines_, firstLines);
  EXPECT_EQ(last_.stripsAlreadyStored, 8);
  EXPECT_TRUE(outcome.replaced.empty());

  // Row 900 lies in strip 5 (rows 800 to 999).
  const WorkingPicture edited = DropBytes("page.png", testing::MakeChangedPng(300, 1600, {900}));
  const PublishPlan editedPlan = Plan(edited, "8");
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    EXPECT_EQ(editedPlan.items[i].source, plan.items[i].source);  // no cut moved
  }
  outcome = Publish(edited, editedPlan);
  EXPECT_EQ(Uploads(), 1);
  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(outcome.alreadyStored, 7);
  EXPECT_EQ(outcome.failed, 0);
  ASSERT_EQ(outcome.stored.size(), 8u);
  ASSERT_EQ(lines_.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    if (i == 4) {
      EXPECT_NE(outcome.stored[i], firstKeys[i]);
      EXPECT_EQ(outcome.stored[i].rfind("page_5-", 0), 0u);
      EXPECT_EQ(lines_[i], site_ + "/" + outcome.stored[i] + "\r\n");
    } else {
      EXPECT_EQ(outcome.stored[i], firstKeys[i]);
      EXPECT_EQ(lines_[i], firstLines[i]);
    }
  }
  std::set<std::string> expected(firstKeys.begin(), firstKeys.end());
  expected.insert(outcome.stored[4]);
  EXPECT_EQ(Keys(), expected);  // the first page's strip 5 is kept
  EXPECT_TRUE(outcome.replaced.empty());
  EXPECT_EQ(PublishStatusText(outcome.end, 1.0, outcome.alreadyStored),
            "完成，用时 1.0 秒，7 张图片空间里已有，未重新上传");
}

// What the page library knows decides before the service is asked: a key it
// knows with the bytes' etag costs no request at all; a key it does not know,
// or knows with another etag, costs one stat.
TEST_F(ContentNamesPublishTest, ThePageLibraryAnswersBeforeTheService) {
  const WorkingPicture picture = DropBytes("page.png", MakePng(300, 1600));
  const PublishPlan plan = Plan(picture, "8");
  const PublishOutcome stored = Publish(picture, plan);
  ASSERT_EQ(stored.uploaded, 8);
  std::map<std::string, std::string> recorded;
  for (const std::string& key : stored.stored) recorded[key] = EtagStored(key).value_or("");

  struct Case {
    const char* label;
    std::function<std::optional<std::string>(const std::string&)> answer;
    int stats;
  } cases[] = {
      {"known with the same etag",
       [&](const std::string& key) -> std::optional<std::string> { return recorded.at(key); }, 0},
      {"not known", [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
       8},
      {"known with another etag",
       [](const std::string&) -> std::optional<std::string> { return "FsomethingElse"; }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::mutex mutex;
    std::set<std::string> asked;
    const KnownEtag known = [&](const std::string& key) {
      std::lock_guard<std::mutex> lock(mutex);
      asked.insert(key);
      return c.answer(key);
    };
    const PublishOutcome outcome = Publish(picture, plan, known);
    EXPECT_EQ(Stats(), c.stats);
    EXPECT_EQ(Uploads(), 0);
    EXPECT_EQ(outcome.alreadyStored, 8);
    EXPECT_EQ(outcome.uploaded, 0);
    EXPECT_EQ(outcome.stored, stored.stored);
    // Asked by the keys as settled, never by the pattern.
    EXPECT_EQ(asked, std::set<std::string>(stored.stored.begin(), stored.stored.end()));
  }
}

// A content name whose key the bucket holds with other bytes (a fingerprint
// of 32 bits collides, or something else stored them there) is no object of
// this page: it is sent like any picture whose key holds other content,
// refused with the usual notice, or replaced (and refreshed) under overwrite.
TEST_F(ContentNamesPublishTest, OtherBytesUnderAContentNameAreNotTakenForStored) {
  const WorkingPicture picture = DropBytes("page.png", MakePng(300, 1600));
  PublishPlan plan = Plan(picture, "4");
  const PublishOutcome first = Publish(picture, plan);
  ASSERT_EQ(first.stored.size(), 4u);
  const std::string key = first.stored[2];
  std::string mine;
  ASSERT_TRUE(emulator_->Fetch(key, &mine));
  const Bytes other = testing::PatternBytes(1000);
  ASSERT_TRUE(
      client_.UploadBytesResult(other, Utf8ToAnsi(key), nullptr, ExistingKey::kReplace).done);

  PublishOutcome outcome = Publish(picture, plan);
  EXPECT_EQ(outcome.alreadyStored, 3);
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_EQ(outcome.notStored, std::vector<std::string>{key});
  EXPECT_NE(output_.find(key), std::string::npos) << output_;
  std::string held;
  ASSERT_TRUE(emulator_->Fetch(key, &held));
  EXPECT_EQ(Bytes(held.begin(), held.end()), other);  // kept as it was

  plan.overwrite = true;
  outcome = Publish(picture, plan);
  EXPECT_EQ(outcome.alreadyStored, 3);
  EXPECT_EQ(outcome.uploaded, 1);
  EXPECT_EQ(outcome.replaced, std::vector<std::string>{key});
  ASSERT_TRUE(emulator_->Fetch(key, &held));
  EXPECT_EQ(held, mine);
}

// The whole picture, as it is or in a format, is named after the bytes sent,
// and not sent again while the bucket holds them.
TEST_F(ContentNamesPublishTest, AWholePictureIsNamedAfterItsBytes) {
  const Bytes png = MakePng(300, 400);
  const WorkingPicture picture = DropBytes("photo.png", png);
  const std::optional<StripFormat> formats[] = {std::nullopt,
                                                StripFormat{StripEncoding::kJpeg, 80, false}};
  for (const std::optional<StripFormat>& format : formats) {
    SCOPED_TRACE(format ? "jpeg" : "as it is");
    const PublishPlan plan = Plan(picture, "1", format);
    ASSERT_TRUE(plan.whole);
    PublishOutcome outcome = Publish(picture, plan);
    ASSERT_EQ(outcome.stored.size(), 1u);
    const std::string key = outcome.stored[0];
    std::string content;
    ASSERT_TRUE(emulator_->Fetch(key, &content));
    const Bytes sent(content.begin(), content.end());
    if (!format) {
      EXPECT_EQ(sent, png);
    }
    EXPECT_EQ(key, "photo-" + ContentFingerprint(sent) + (format ? ".jpg" : ".png"));
    EXPECT_EQ(outcome.lastLink, site_ + "/" + key);
    EXPECT_EQ(outcome.uploaded, 1);

    outcome = Publish(picture, plan);
    EXPECT_EQ(outcome.uploaded, 0);
    EXPECT_EQ(outcome.alreadyStored, 1);
    EXPECT_EQ(Uploads(), 0);
    EXPECT_EQ(outcome.stored, std::vector<std::string>{key});
    EXPECT_EQ(lines_, std::vector<std::string>{site_ + "/" + key + "\r\n"});
    EXPECT_EQ(outcome.lastLink, site_ + "/" + key);
  }
}

}  // namespace
}  // namespace tessellon
