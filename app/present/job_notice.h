// The words of the desktop notification that announces a finished upload when
// the window is not in front: a title saying how the job ended and a body
// with how many pictures were stored, failed and left unsent. Plain text
// only: the notification service may read markup, and neither part holds
// any (no file name, no link). Stateless; any thread.

#ifndef TESSELLON_APP_PRESENT_JOB_NOTICE_H_
#define TESSELLON_APP_PRESENT_JOB_NOTICE_H_

#include <string>

#include "app/outcome/publish_note.h"
#include "app/publish/publish_command.h"

namespace tessellon {

// How an upload ended, counted.
struct FinishedJob {
  PublishEnd end = PublishEnd::kNone;
  int stored = 0;       // pictures the service stored
  int failed = 0;       // pictures it refused or that could not be sent
  int unsent = 0;       // pictures a stop left unsent
  bool copied = false;  // the lines of what was stored are on the clipboard
  bool operator==(const FinishedJob&) const = default;
};

// The counts of `outcome`.
FinishedJob FinishedJobOf(const PublishOutcome& outcome);

// The notification's title and body (UTF-8).
struct JobNotice {
  std::string title;
  std::string body;
  bool operator==(const JobNotice&) const = default;
};

// kDone: "上传完成" / "已上传 12 张图片，已复制到剪贴板"; kSomeFailed: "上传结束，
// 有图片失败" / "已上传 10 张，失败 2 张，详见输出框"; kCancelled: "上传已取消" /
// "已上传 3 张，未上传 5 张，已复制到剪贴板" (the failed count added when some
// failed); kNone: "没有上传" / "没有图片被上传，详见输出框". The clipboard is
// named only when `copied`.
JobNotice FinishedJobNotice(const FinishedJob& job);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_JOB_NOTICE_H_
