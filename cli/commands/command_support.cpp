#include "cli/commands/command_support.h"

#include "app/config/account_fields.h"
#include "app/present/config_text.h"
#include "app/present/service_failure.h"
#include "platform/utf8_path.h"

namespace tessellon {

bool CheckAccount(CliContext& context, const char* commandName, bool needBucket) {
  const QiniuClient& client = context.client;
  const std::string missing = MissingAccountFieldsText(MissingAccountFields(
      {client.accessKey(), client.secretKey(), client.bucket(), ""}, needBucket));
  if (missing.empty()) return true;
  context.err << "tessellon-cli " << commandName << ": 账号设置不完整，" << missing << "（"
              << Utf8FromPath(context.settingsPath) << "）\n";
  return false;
}

int ReportServiceResult(CliContext& context, const char* commandName, const char* failure,
                        const ServiceResult& result) {
  if (!result.reply.empty()) context.out << TextToOutput(result.reply) << "\n";
  if (result.done) return kExitSuccess;
  context.err << "tessellon-cli " << commandName << ": " << failure << "："
              << ServiceFailureReason(result);
  if (!result.error.empty() && result.status != 0) {
    context.err << "（HTTP " << result.status << "）";
  }
  context.err << "\n";
  return kExitFailure;
}

}  // namespace tessellon
