// publish: the window's whole job for one picture, for scripts. It takes the
// picture as a drop does, resizes it when asked, cuts and uploads it, and prints
// what the output box would show. It works in a temporary folder of its own.

#include <stdlib.h>

#include "app/drop_command.h"
#include "app/publish_command.h"
#include "app/publish_plan.h"
#include "app/resize_command.h"
#include "app/working_folder.h"
#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

std::string Printable(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

// A folder that is removed with everything in it when the command ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "tessellon-publish-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int RunPublishCommand(CliContext& context, const std::vector<std::string>& args) {
  const CliCommand usage{"publish", "PICTURE [--parts N] [--width W [--height H]]", "", nullptr};
  std::string picturePath;
  std::string parts;
  std::string width;
  std::string height;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* value = a == "--parts"    ? &parts
                         : a == "--width"  ? &width
                         : a == "--height" ? &height
                                           : nullptr;
    if (value != nullptr) {
      if (i + 1 >= args.size()) return UsageError(context, usage, a + " 需要一个值");
      *value = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError(context, usage, "未知选项 " + a);
    } else if (picturePath.empty()) {
      picturePath = a;
    } else {
      return UsageError(context, usage, "只能发布一张图片");
    }
  }
  int unused = 0;
  if (picturePath.empty()) return UsageError(context, usage, "缺少图片");
  if (!height.empty() && width.empty()) return UsageError(context, usage, "--height 要和 --width 一起用");
  if (!width.empty() && !ParsePositiveCount(width, unused)) return UsageError(context, usage, "宽度必须是正整数");
  if (!height.empty() && !ParsePositiveCount(height, unused)) return UsageError(context, usage, "高度必须是正整数");

  ScratchFolder scratch;
  if (scratch.path().empty()) {
    context.err << "tessellon-cli publish: 无法创建临时文件夹\n";
    return kExitFailure;
  }
  const fs::path workingFolder = scratch.path() / "temp";

  DropOutcome dropped = DropPicture({fs::path(picturePath)}, workingFolder);
  if (!dropped.picture) {
    context.err << "tessellon-cli publish: " << Printable(dropped.output) << "\n";
    return kExitFailure;
  }
  WorkingPicture picture = std::move(*dropped.picture);
  if (picture.sourceWidth <= 0) {
    context.err << "tessellon-cli publish: " << picturePath << " 不是能识别的图片\n";
    return kExitFailure;
  }

  std::string sliceCount = dropped.sliceCount;
  if (!width.empty()) {
    ResizeOutcome resized =
        ResizeWorkingPicture(picture, height.empty() ? ResizeMode::kProportional : ResizeMode::kFree,
                             width, height, workingFolder);
    if (!resized.resized) {
      // The notice after the working folder's own is the reason.
      std::string reason = resized.output.substr(std::string(kResetNotice).size());
      context.err << "tessellon-cli publish:" << Printable(reason);
      return kExitFailure;
    }
    sliceCount = resized.sliceCount;
  }
  if (!parts.empty()) sliceCount = parts;

  PublishObserver observer;
  observer.append = [&context](const std::string& text) {
    context.out << Printable(text);
    context.out.flush();
  };
  if (context.errIsTerminal) {
    observer.progress = [&context](const std::string& key, std::int32_t percent) {
      context.err << "\r" << key << " " << percent << "%" << (percent >= 100 ? "\n" : "");
      context.err.flush();
    };
  }
  const PublishPlan plan = MakePublishPlan(picture, sliceCount, context.settings.site);
  PublishOutcome outcome = PublishPicture(context.client, picture, plan, workingFolder, observer);
  if (outcome.failed > 0) {
    context.err << "tessellon-cli publish: " << outcome.failed << " 张图片上传失败\n";
    return kExitFailure;
  }
  return outcome.uploaded > 0 ? kExitSuccess : kExitFailure;
}

}  // namespace tessellon
