#include "app/present/library_text.h"

#include "app/present/console_text.h"
#include "app/present/service_failure.h"
#include "library/page_library.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace {

// The file as the user typed or the program chose it, between full-width
// brackets.
std::string InBrackets(const std::filesystem::path& file) {
  return "（" + EscapeControls(Utf8FromPath(file)) + "）";
}

std::string IdText(std::int64_t id) { return std::to_string(id); }

}  // namespace

std::string LibraryStatusText(const LibraryStatus& status, const std::filesystem::path& file) {
  using Code = LibraryStatus::Code;
  switch (status.code) {
    case Code::kOk:
      break;
    case Code::kMissing:
      return "页面库不存在" + InBrackets(file);
    case Code::kCannotOpen:
      return "无法打开或创建页面库" + InBrackets(file);
    case Code::kReadOnly:
      return "页面库是只读的，无法写入" + InBrackets(file);
    case Code::kBusy:
      return "页面库被另一个程序锁住" + InBrackets(file);
    case Code::kDamaged:
      return "页面库已损坏，或不是页面库文件" + InBrackets(file);
    case Code::kNotALibrary:
      return "这个文件是别的程序的数据库，不是页面库" + InBrackets(file);
    case Code::kNewerVersion:
      return "页面库是更新版本的程序写的（格式版本 " + std::to_string(status.version) +
             "），本程序只认识到版本 " + std::to_string(kPageLibraryVersion) + InBrackets(file);
    case Code::kFull:
      return "磁盘已满，页面库无法写入" + InBrackets(file);
    case Code::kNoSuchPage:
      return "页面库中没有这个页面";
    case Code::kFailed:
      return "页面库出错：" + EscapeControls(status.detail) + InBrackets(file);
  }
  return {};
}

std::string PageNotRecordedText(const LibraryStatus& status, const std::filesystem::path& file) {
  return "*页面没有记入页面库：" + LibraryStatusText(status, file) + "\r\n";
}

std::string PageListLine(const PageSummary& page) {
  return IdText(page.id) + "\t" + LocalIsoTime(page.published) + "\t" +
         EscapeControls(page.pictureName) + "\t" + std::to_string(page.objectCount) + "\t" +
         EscapeControls(page.bucket);
}

std::string RemovalPlanText(const PageRemovalPlan& plan, std::int64_t id, bool confirmed) {
  std::string text;
  for (const std::string& key : plan.toDelete) text += "将删除：" + EscapeControls(key) + "\n";
  for (const std::string& key : plan.kept) {
    text += "保留（其他页面也在用）：" + EscapeControls(key) + "\n";
  }
  if (!confirmed) {
    text += "以上只是预览，没有删除任何文件；加上 --yes 删除页面 " + IdText(id) + "\n";
  }
  return text;
}

std::string RemovalOutcomeText(const PageRemovalOutcome& outcome, std::int64_t id,
                               const std::filesystem::path& file) {
  std::string text;
  for (const std::string& key : outcome.deleted) text += "已删除：" + EscapeControls(key) + "\n";
  for (const std::string& key : outcome.kept) {
    text += "保留（其他页面也在用）：" + EscapeControls(key) + "\n";
  }
  for (const ObjectNotDeleted& failed : outcome.notDeleted) {
    std::string why;
    if (failed.batchCode != 0) {
      why = failed.batchError.empty() ? "服务返回 " + std::to_string(failed.batchCode)
                                      : EscapeControls(failed.batchError) + "（" +
                                            std::to_string(failed.batchCode) + "）";
    } else {
      why = ServiceFailureReason(failed.result);
    }
    text += "没有删除：" + EscapeControls(failed.key) + "，" + why + "\n";
  }
  if (outcome.pageRemoved) {
    text += "页面 " + IdText(id) + " 已从页面库删除\n";
  } else if (!outcome.library.ok()) {
    text += "页面库没有更新：" + LibraryStatusText(outcome.library, file) + "\n";
  } else {
    text += "页面 " + IdText(id) + " 留在页面库中，还有 " +
            std::to_string(outcome.notDeleted.size()) + " 个文件没有删除；再运行一次可重试\n";
  }
  return text;
}

std::string PageRowText(const PageSummary& page) {
  return LocalIsoTime(page.published) + "  " + EscapeControls(page.pictureName) + "  " +
         std::to_string(page.objectCount) + " 个文件  " + EscapeControls(page.bucket);
}

std::string NoPagesText(bool filtered) {
  return filtered ? "没有名字包含这些字的页面" : "页面库中还没有页面；每次上传都会记入一个页面";
}

std::string RemovalQuestionText(const PageRemovalPlan& plan, const std::string& pictureName) {
  std::string text = "删除页面“" + EscapeControls(pictureName) + "”？\n";
  if (plan.toDelete.empty()) {
    text += "空间中没有要删除的文件。\n";
  } else {
    text += "将从空间删除 " + std::to_string(plan.toDelete.size()) + " 个文件：\n";
    for (const std::string& key : plan.toDelete) text += "  " + EscapeControls(key) + "\n";
  }
  if (!plan.kept.empty()) {
    text += "保留 " + std::to_string(plan.kept.size()) + " 个文件（其他页面也在用）：\n";
    for (const std::string& key : plan.kept) text += "  " + EscapeControls(key) + "\n";
  }
  return text;
}

std::string RemovalOtherBucketText(std::int64_t id, const std::string& pageBucket,
                                   const std::string& accountBucket) {
  if (accountBucket.empty()) {
    return "页面 " + IdText(id) + " 在空间 " + EscapeControls(pageBucket) +
           "，请先填写该空间的账号，没有删除任何文件";
  }
  return "页面 " + IdText(id) + " 在空间 " + EscapeControls(pageBucket) + "，当前账号的空间是 " +
         EscapeControls(accountBucket) + "，没有删除任何文件";
}

std::string RemovalAccountRefusedText(bool uploading) {
  return uploading ? "正在上传，上传结束后再删除页面；没有删除任何文件"
                   : "账号不能使用（原因见主窗口的输出框），没有删除任何文件";
}

std::string PagePictureText(PagePictureState state, const std::filesystem::path& file) {
  switch (state) {
    case PagePictureState::kChanged:
      return "图片在发布后改动过，预览不出发布时的切割" + InBrackets(file);
    case PagePictureState::kMissing:
      return "找不到这一页的图片" + InBrackets(file);
    case PagePictureState::kUnknown:
      return "页面库没有记下这一页的图片在哪里（这一页是较早的版本记入的）";
    case PagePictureState::kStopped:
    case PagePictureState::kSame:
      break;
  }
  return {};
}

std::string PublishAgainRefusedText() { return "正在上传，上传结束后再发布"; }

std::string PublishAgainText(const std::filesystem::path& file) {
  return "已在主窗口按这一页的选项重新发布 " + EscapeControls(Utf8FromPath(file.filename()));
}

}  // namespace tessellon
