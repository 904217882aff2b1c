// The desktop notification of a finished upload: its words for each way a job
// ends, and the counts taken from a publish's outcome.

#include "app/present/job_notice.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(JobNoticeTest, SaysHowTheJobEndedWithItsCounts) {
  const struct {
    FinishedJob job;
    const char* title;
    const char* body;
  } cases[] = {
      {{PublishEnd::kDone, 12, 0, 0, true}, "上传完成", "已上传 12 张图片，已复制到剪贴板"},
      {{PublishEnd::kDone, 1, 0, 0, false}, "上传完成", "已上传 1 张图片"},
      {{PublishEnd::kSomeFailed, 10, 2, 0, true},
       "上传结束，有图片失败",
       "已上传 10 张，失败 2 张，详见输出框"},
      {{PublishEnd::kSomeFailed, 0, 4, 0, false},
       "上传结束，有图片失败",
       "已上传 0 张，失败 4 张，详见输出框"},
      {{PublishEnd::kCancelled, 3, 0, 5, true},
       "上传已取消",
       "已上传 3 张，未上传 5 张，已复制到剪贴板"},
      {{PublishEnd::kCancelled, 0, 1, 7, false},
       "上传已取消",
       "已上传 0 张，失败 1 张，未上传 7 张"},
      {{PublishEnd::kNone, 0, 0, 0, false}, "没有上传", "没有图片被上传，详见输出框"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FinishedJobNotice(c.job), (JobNotice{c.title, c.body}))
        << c.job.stored << " " << c.job.failed << " " << c.job.unsent;
  }
}

TEST(JobNoticeTest, CountsComeFromThePublishOutcome) {
  PublishOutcome done;
  done.end = PublishEnd::kSomeFailed;
  done.uploaded = 3;
  done.failed = 1;
  done.notStored = {"a_4.png"};
  done.copyOutput = true;
  EXPECT_EQ(FinishedJobOf(done), (FinishedJob{PublishEnd::kSomeFailed, 3, 1, 0, true}));

  // A stop: the pictures not stored beyond the failed ones were never sent,
  // and only the stored lines went to the clipboard.
  PublishOutcome stopped;
  stopped.end = PublishEnd::kCancelled;
  stopped.cancelled = true;
  stopped.uploaded = 2;
  stopped.failed = 1;
  stopped.notStored = {"a_3.png", "a_4.png", "a_5.png"};
  stopped.copyOutput = true;
  EXPECT_EQ(FinishedJobOf(stopped), (FinishedJob{PublishEnd::kCancelled, 2, 1, 2, false}));
  stopped.storedLines = "line\r\n";
  EXPECT_TRUE(FinishedJobOf(stopped).copied);
}

}  // namespace
}  // namespace tessellon
