// What a publish says of the pictures it did not store, and what it offers to
// send again: which failures are the same, the one notice they share, the
// progress while they happen, the plan of a retry and when it still fits, and
// the tip that names a line's picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/outcome/reason.h"
#include "app/present/output_line_tip.h"
#include "app/present/publish_text.h"
#include "app/present/workspace_text.h"
#include "app/publish/publish_plan.h"
#include "app/publish/publish_retry.h"
#include "codec/encoding.h"

namespace tessellon {
namespace {

// The service's refusal `error` with HTTP `status`, from `host`.
Reason Refused(int status, const Text& error, const Text& host = "up.example.com") {
  ServiceResult result;
  result.status = status;
  result.error = error;
  result.reply = "{\"error\":\"" + error + "\"}";
  result.replyIsJson = true;
  result.host = host;
  return ServiceReason(result);
}

// No answer from `host`: the connection was refused.
Reason Unreachable(const Text& host) {
  ServiceResult result;
  result.transportCode = 7;
  result.transportText = "Couldn't connect to server";
  result.transportError = TransportError::kRefused;
  result.host = host;
  return ServiceReason(result);
}

TEST(FailedPicturesTest, SameReasonComparesTheAnswerNotHowTheAttemptWent) {
  struct Case {
    const char* label;
    Reason a, b;
    bool same;
  };
  Reason retried = Refused(400, "boom");
  retried.service.retried = true;
  Reason disk;
  disk.code = ReasonCode::kDisk;
  disk.systemError = 28;
  Reason otherDisk = disk;
  otherDisk.systemError = 13;
  Reason tooLong = disk;
  tooLong.code = ReasonCode::kNameTooLong;
  // libcurl tells how long a refused connection took ("after 0 ms", "after 1
  // ms"): the same closed port all the same. Where its words are the reason
  // (nothing more precise was told), other words are another reason.
  Reason refusedLater = Unreachable("127.0.0.1:9");
  refusedLater.service.transportText = "Failed to connect after 1 ms: Couldn't connect to server";
  Reason other = Unreachable("127.0.0.1:9");
  other.service.transportError = TransportError::kOther;
  Reason otherWords = other;
  otherWords.service.transportText = "Unsupported protocol";
  const Case cases[] = {
      {"the same refusal", Refused(400, "boom"), Refused(400, "boom"), true},
      {"one of them retried first", Refused(400, "boom"), retried, true},
      {"another error", Refused(400, "boom"), Refused(400, "bang"), false},
      {"another status", Refused(400, "boom"), Refused(599, "boom"), false},
      {"another host's answer", Refused(400, "boom"), Refused(400, "boom", "up2.example.com"),
       false},
      {"the same closed port", Unreachable("127.0.0.1:9"), Unreachable("127.0.0.1:9"), true},
      {"another closed port", Unreachable("127.0.0.1:9"), Unreachable("127.0.0.1:10"), false},
      {"the same port refused later", Unreachable("127.0.0.1:9"), refusedLater, true},
      {"libcurl's words the only reason", other, otherWords, false},
      {"a refusal and no answer", Refused(400, "boom"), Unreachable("up.example.com"), false},
      {"the same disk error", disk, disk, true},
      {"another disk error", disk, otherDisk, false},
      {"a name too long", disk, tooLong, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameReason(c.a, c.b), c.same) << c.label;
    EXPECT_EQ(SameReason(c.b, c.a), c.same) << c.label;
  }
}

// One picture is named where the count stands; several are counted, and named
// after the reason, the first five and "等" for more.
TEST(FailedPicturesTest, PicturesRefusedAlikeShareOneNotice) {
  auto note = [](const Reason& reason, int count) {
    PublishNote n;
    n.kind = PublishNote::Kind::kNotStored;
    n.reason = reason;
    for (int i = 1; i <= count; ++i) n.keys.push_back("a_" + std::to_string(i) + ".png");
    return PublishNoteText(n);
  };
  const Reason port = Unreachable("127.0.0.1:9");
  EXPECT_EQ(note(port, 1), "*上传失败：a_1.png，连接被拒绝（127.0.0.1:9）\r\n");
  EXPECT_EQ(note(port, 2), "*上传失败：2 张图片，连接被拒绝（127.0.0.1:9）：a_1.png、a_2.png\r\n");
  EXPECT_EQ(note(port, 5),
            "*上传失败：5 张图片，连接被拒绝（127.0.0.1:9）："
            "a_1.png、a_2.png、a_3.png、a_4.png、a_5.png\r\n");
  EXPECT_EQ(note(port, 10),
            "*上传失败：10 张图片，连接被拒绝（127.0.0.1:9）："
            "a_1.png、a_2.png、a_3.png、a_4.png、a_5.png 等\r\n");
  const Reason exists = Refused(614, "file exists");
  EXPECT_EQ(note(exists, 1), "*已有同名文件且内容不同：a_1.png（勾选\"覆盖同名\"可替换）\r\n");
  EXPECT_EQ(
      note(exists, 3),
      "*已有同名文件且内容不同：3 张图片：a_1.png、a_2.png、a_3.png（勾选\"覆盖同名\"可替换）\r\n");
}

TEST(FailedPicturesTest, TheStatusCountsFailuresWhileTheJobRuns) {
  EXPECT_EQ(UploadingStatusText("a_3.png", 40, 0), "正在上传 a_3.png：40%");
  EXPECT_EQ(UploadingStatusText("a_3.png", 40, 2), "正在上传 a_3.png：40%（已有 2 张失败）");
  EXPECT_EQ(UploadingStatusText("", 0, 1), "正在上传（已有 1 张失败）");
  EXPECT_EQ(FailedSoFarText(0), "");
}

// A plan of `count` strips of banner.png, 60 pixels wide, on cdn.example.com.
PublishPlan Strips(int count) {
  WorkingPicture picture;
  picture.pictureName = "banner";
  picture.pictureExtension = ".png";
  picture.sourceWidth = picture.width = 60;
  picture.sourceHeight = picture.height = 1000;
  return MakePublishPlan(picture, std::to_string(count), "http://cdn.example.com");
}

// The outcome of a job of `plan` that stored the items `stored` (positions).
PublishOutcome StoredOnly(const PublishPlan& plan, const std::vector<std::size_t>& stored) {
  PublishOutcome outcome;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const bool kept = std::find(stored.begin(), stored.end(), i) != stored.end();
    (kept ? outcome.stored : outcome.notStored).push_back(AnsiToUtf8(plan.items[i].key));
  }
  outcome.uploaded = static_cast<int>(stored.size());
  outcome.failed = static_cast<int>(plan.items.size() - stored.size());
  return outcome;
}

TEST(FailedPicturesTest, ARetrySendsWhatTheJobDidNotStore) {
  const PublishPlan plan = Strips(5);
  std::optional<PublishPlan> retry = RetryPlan(plan, StoredOnly(plan, {0, 2, 4}));
  ASSERT_TRUE(retry.has_value());
  EXPECT_EQ(retry->storedBefore, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(ItemsToSend(*retry), 2);
  EXPECT_EQ(ItemsToSend(plan), 5);
  EXPECT_EQ(retry->items, plan.items);

  // A retry of the retry keeps what was stored before it.
  PublishOutcome again = StoredOnly(plan, {0, 1, 2, 4});
  again.uploaded = 1;
  retry = RetryPlan(*retry, again);
  ASSERT_TRUE(retry.has_value());
  EXPECT_EQ(retry->storedBefore, (std::vector<bool>{true, true, true, false, true}));

  // Nothing to send again: all stored, a stop without a failure, a damaged
  // picture, a refused plan.
  EXPECT_FALSE(RetryPlan(plan, StoredOnly(plan, {0, 1, 2, 3, 4})));
  PublishOutcome stopped = StoredOnly(plan, {0, 1});
  stopped.failed = 0;
  stopped.cancelled = true;
  EXPECT_FALSE(RetryPlan(plan, stopped));
  PublishOutcome damaged = StoredOnly(plan, {});
  damaged.damaged = true;
  EXPECT_FALSE(RetryPlan(plan, damaged));
  const PublishPlan refused = Strips(0);
  ASSERT_FALSE(refused.refusal.ok());
  EXPECT_FALSE(RetryPlan(refused, StoredOnly(refused, {})));
  // A whole picture that failed is sent again whole.
  const PublishPlan whole = Strips(1);
  ASSERT_TRUE(whole.whole);
  retry = RetryPlan(whole, StoredOnly(whole, {}));
  ASSERT_TRUE(retry.has_value());
  EXPECT_EQ(ItemsToSend(*retry), 1);
}

TEST(FailedPicturesTest, ARetryFitsOnlyTheSamePage) {
  const PublishPlan plan = Strips(5);
  const PublishPlan retry = *RetryPlan(plan, StoredOnly(plan, {1}));
  EXPECT_TRUE(RetryFits(retry, plan));
  PublishPlan overwriting = plan;
  overwriting.overwrite = true;  // chosen afresh for every job
  EXPECT_TRUE(RetryFits(retry, overwriting));
  EXPECT_FALSE(RetryFits(retry, Strips(4)));
  PublishPlan otherSite = plan;
  otherSite.items[2].link = "http://other.example.com/banner_3.png";
  EXPECT_FALSE(RetryFits(retry, otherSite));
  PublishPlan otherLines = plan;
  otherLines.items[0].line = "http://cdn.example.com/banner_1.png\r\n";
  EXPECT_FALSE(RetryFits(retry, otherLines));
  PublishPlan otherFormat = plan;
  otherFormat.format = StripFormat{StripEncoding::kWebp};
  EXPECT_FALSE(RetryFits(retry, otherFormat));
  EXPECT_FALSE(RetryFits(retry, Strips(0)));
}

// A link's name is decoded for reading, whatever bytes its escapes hold.
TEST(FailedPicturesTest, ALinksNameIsShownReadablyWhateverItHolds) {
  struct Case {
    const char* link;
    const char* shown;
  } cases[] = {
      {"http://cdn.example.com/%E5%95%86%E5%93%81%20%E5%9B%BE_2.png", "商品 图_2.png"},
      {"http://cdn.example.com/a%3Fb%23c%2541%20%26.png", "a?b#c%41 &.png"},
      {"http://cdn.example.com/shop/a_1.png", "a_1.png"},
      // Bytes that are no UTF-8, each shown as U+FFFD: a lone byte, a cut-short
      // character, an over-long form, a zero byte.
      {"http://cdn.example.com/a%FFb.png",
       "a\xEF\xBF\xBD"
       "b.png"},
      {"http://cdn.example.com/a%E5%95.png", "a\xEF\xBF\xBD\xEF\xBF\xBD.png"},
      {"http://cdn.example.com/%C0%AF.png", "\xEF\xBF\xBD\xEF\xBF\xBD.png"},
      {"http://cdn.example.com/a%00b.png",
       "a\xEF\xBF\xBD"
       "b.png"},
      // Control characters are written out; a broken escape stays as it is.
      {"http://cdn.example.com/a%0Ab%1B.png", "a\\nb\\x1b.png"},
      {"http://cdn.example.com/a%G0%.png", "a%G0%.png"},
      {"http://cdn.example.com/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkNameShown(c.link), c.shown) << c.link;
}

TEST(FailedPicturesTest, ALinesTipSaysWhichPictureItIs) {
  WorkingPicture picture;
  picture.pictureName = Utf8ToAnsi("商品 图");
  picture.pictureExtension = ".png";
  picture.sourceWidth = picture.width = 640;
  picture.sourceHeight = picture.height = 1201;
  const Text site = "http://cdn.example.com";
  const std::string encoded = "%E5%95%86%E5%93%81%20%E5%9B%BE";
  for (LinkFormat format : {LinkFormat::kHtml, LinkFormat::kMarkdown, LinkFormat::kUrl}) {
    const PublishPlan plan = MakePublishPlan(picture, "3", site, format);
    const std::string line = AnsiToUtf8(plan.items[2].line);
    EXPECT_NE(line.find(encoded + "_3.png"), std::string::npos) << line;
    EXPECT_EQ(OutputLineTip(line, &plan), "第 3 张，共 3 张：商品 图_3.png（640×401 像素）")
        << line;
    // Without the plan, or in a line of another job: the name alone.
    EXPECT_EQ(OutputLineTip(line, nullptr), "商品 图_3.png") << line;
    EXPECT_EQ(OutputLineTip("see " + line, &plan), "商品 图_3.png") << line;
  }
  const PublishPlan whole = MakePublishPlan(picture, "1", site);
  EXPECT_EQ(OutputLineTip(AnsiToUtf8(whole.items[0].line), &whole),
            "整张图片：商品 图.png（640×1201 像素）");
  // Lines without a link have no tip.
  for (const char* line : {"", "*上传失败：a_1.png，boom", "图片宽度:640", "ftp://x/a.png"}) {
    EXPECT_EQ(OutputLineTip(line, &whole), "") << line;
  }
}

TEST(FailedPicturesTest, AHandOverRefusedSaysWhyOnBothSides) {
  EXPECT_EQ(HandoverRefusedNotice(HandoverBusy::kUploading, "长图.png"),
            "\r\n========= 操作信息 ===========\r\n*正在上传，没有加载：长图.png。"
            "请等上传结束后再打开。\r\n");
  EXPECT_EQ(HandoverRefusedMessage(HandoverBusy::kUploading, "长图.png"),
            "没有打开 长图.png：程序正在上传图片。请等上传结束后再打开。");
  EXPECT_EQ(HandoverRefusedMessage(HandoverBusy::kDialog, "长图.png"),
            "没有打开 长图.png：程序正在等待对话框的回答。请先关闭对话框，再打开这张图片。");
}

}  // namespace
}  // namespace tessellon
