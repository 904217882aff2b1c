#include "app/present/job_notice.h"

#include <algorithm>

namespace tessellon {
namespace {

std::string Count(const char* what, int count) {
  return what + std::string(" ") + std::to_string(std::max(0, count)) + " 张";
}

constexpr char kCopied[] = "，已复制到剪贴板";

}  // namespace

FinishedJob FinishedJobOf(const PublishOutcome& outcome) {
  FinishedJob job;
  job.end = outcome.end;
  job.stored = outcome.uploaded;
  job.failed = outcome.failed;
  // The pictures not stored are the failed ones and those a stop left unsent.
  job.unsent = std::max(0, static_cast<int>(outcome.notStored.size()) - outcome.failed);
  // As the window does: a stopped job copies the lines of what it stored, any
  // other the whole output.
  job.copied = outcome.cancelled ? !outcome.storedLines.empty() : outcome.copyOutput;
  return job;
}

JobNotice FinishedJobNotice(const FinishedJob& job) {
  switch (job.end) {
    case PublishEnd::kDone:
      return {"上传完成", Count("已上传", job.stored) + "图片" + (job.copied ? kCopied : "")};
    case PublishEnd::kSomeFailed:
      return {"上传结束，有图片失败",
              Count("已上传", job.stored) + "，" + Count("失败", job.failed) + "，详见输出框"};
    case PublishEnd::kCancelled: {
      std::string body = Count("已上传", job.stored);
      if (job.failed > 0) body += "，" + Count("失败", job.failed);
      body += "，" + Count("未上传", job.unsent);
      if (job.copied) body += kCopied;
      return {"上传已取消", body};
    }
    case PublishEnd::kNone:
      break;
  }
  return {"没有上传", "没有图片被上传，详见输出框"};
}

}  // namespace tessellon
