// delete: removes one object from the bucket. Prints the service's reply and
// succeeds only when the service answered with success, so deleting a key that
// does not exist fails.

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {

int RunDeleteCommand(CliContext& context, const std::vector<std::string>& args) {
  constexpr char kName[] = "delete";
  const CliCommand& command = FindCommand(kName);
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string& a : args) {
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      return UsageError(context, command, "未知选项 " + a);
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 1) return UsageError(context, command, "需要一个 KEY");
  std::optional<Text> key = ArgumentToText(operands[0]);
  if (!key || key->empty()) return UsageError(context, command, "KEY 为空或含有无法识别的字符");
  if (!CheckAccount(context, kName, true)) return kExitFailure;

  return ReportServiceResult(context, kName, "删除失败", context.client.DeleteFileResult(*key));
}

}  // namespace tessellon
