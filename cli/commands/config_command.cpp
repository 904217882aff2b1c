// config: shows the account as loaded, so a user can check which settings file a
// script picks up, and the host uploads would go to with where it came from
// (指定: --upload-host; 查询: the region query, asked now; 缓存: its kept
// answer; 默认: the service's default host). The secret key is never printed.

#include "cli/commands/commands.h"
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

}  // namespace

int RunConfigCommand(CliContext& context, const ParsedArguments&) {
  const Settings& s = context.settings;
  context.out << "accessKey: " << TextToOutput(s.accessKey) << "\n"
              << "secretKey: " << (s.secretKey.empty() ? "" : "********") << "\n"
              << "bucket: " << TextToOutput(s.bucket) << "\n"
              << "site: " << TextToOutput(s.site) << "\n"
              << "settingsFile: " << context.settingsPath.string()
              << (context.settingsFileFound ? "" : " (文件不存在)") << "\n";
  UploadHostChooser hosts(context.client, context.regionCacheFile);
  const UploadHostChoice& choice = hosts.Choose();
  context.out << "uploadHost: " << TextToOutput(choice.uploadHost) << " ("
              << SourceWord(choice.source) << ")\n";
  if (!choice.region.empty()) context.out << "region: " << TextToOutput(choice.region) << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
