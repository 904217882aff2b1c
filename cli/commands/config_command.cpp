// config: shows the account as loaded, so a user can check which settings file a
// script picks up, and the host uploads would go to with where it came from
// (指定: --upload-host; 查询: the region query, asked now; 缓存: its kept
// answer; 默认: the service's default host). The secret key is never printed,
// and control characters in what is printed are escaped.

#include "app/present/console_text.h"
#include "cli/commands/commands.h"
#include "platform/utf8_path.h"
#include "storage/upload_host_choice.h"

namespace tessellon {
namespace {

const char* SourceWord(UploadHostSource source) {
  switch (source) {
    case UploadHostSource::kGiven:
      return "指定";
    case UploadHostSource::kQueried:
      return "查询";
    case UploadHostSource::kCached:
      return "缓存";
    case UploadHostSource::kDefault:
      break;
  }
  return "默认";
}

// A value from the settings file, the region cache or the service's answer as
// printed: its control characters escaped, so that a hostile file cannot drive
// the terminal.
std::string Shown(const Text& text) { return EscapeControls(TextToOutput(text)); }

}  // namespace

int RunConfigCommand(CliContext& context, const ParsedArguments&) {
  const Settings& s = context.settings;
  context.out << "accessKey: " << Shown(s.accessKey) << "\n"
              << "secretKey: " << (s.secretKey.empty() ? "" : "********") << "\n"
              << "bucket: " << Shown(s.bucket) << "\n"
              << "site: " << Shown(s.site) << "\n"
              << "settingsFile: " << EscapeControls(Utf8FromPath(context.settingsPath))
              << (context.settingsFileFound ? "" : " (文件不存在)") << "\n";
  UploadHostChooser hosts(context.client, context.regionCacheFile);
  const UploadHostChoice& choice = hosts.Choose();
  context.out << "uploadHost: " << Shown(choice.uploadHost) << " (" << SourceWord(choice.source)
              << ")\n";
  if (!choice.region.empty()) context.out << "region: " << Shown(choice.region) << "\n";
  if (!choice.refusedHost.empty()) {
    context.out << "refusedHost: " << Shown(choice.refusedHost)
                << " (区域查询的回复要求改用不加密的地址，没有使用)\n";
  }
  return kExitSuccess;
}

}  // namespace tessellon
