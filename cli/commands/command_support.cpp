#include "cli/commands/command_support.h"

namespace tessellon {

bool CheckAccount(CliContext& context, const char* commandName, bool needBucket) {
  const QiniuClient& client = context.client;
  if (!client.accessKey().empty() && !client.secretKey().empty() &&
      (!needBucket || !client.bucket().empty())) {
    return true;
  }
  context.err << "tessellon-cli " << commandName << ": 账号设置不完整，需要 AccessKey、SecretKey"
              << (needBucket ? " 和 Bucket" : "") << "（" << context.settingsPath.string()
              << "）\n";
  return false;
}

int ReportServiceAnswer(CliContext& context, const char* commandName, const Text& reply,
                        int status) {
  if (!reply.empty()) context.out << TextToOutput(reply) << "\n";
  if (status == 200) return kExitSuccess;
  if (status == 0) {
    context.err << "tessellon-cli " << commandName << ": 无法连接存储服务\n";
  } else {
    context.err << "tessellon-cli " << commandName << ": 存储服务拒绝了请求（HTTP " << status
                << "）\n";
  }
  return kExitFailure;
}

}  // namespace tessellon
