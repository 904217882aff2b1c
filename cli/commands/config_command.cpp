// config: shows the account as loaded, so a user can check which settings file a
// script picks up. The secret key is never printed.

#include "cli/commands/commands.h"

namespace tessellon {

int RunConfigCommand(CliContext& context, const ParsedArguments&) {
  const Settings& s = context.settings;
  context.out << "accessKey: " << TextToOutput(s.accessKey) << "\n"
              << "secretKey: " << (s.secretKey.empty() ? "" : "********") << "\n"
              << "bucket: " << TextToOutput(s.bucket) << "\n"
              << "site: " << TextToOutput(s.site) << "\n"
              << "settingsFile: " << context.settingsPath.string()
              << (context.settingsFileFound ? "" : " (文件不存在)") << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
