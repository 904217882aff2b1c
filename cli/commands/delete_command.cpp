// delete: removes one object from the bucket. Prints the service's reply and
// succeeds only when the service answered with success, so deleting a key that
// does not exist fails.

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {

int RunDeleteCommand(CliContext& context, const ParsedArguments& args) {
  constexpr char kName[] = "delete";
  std::optional<Text> key = ArgumentToText(args.Text("KEY"));
  if (!key || key->empty()) return UsageError(context, "KEY 为空或含有无法识别的字符");
  if (!CheckAccount(context, kName, true)) return kExitFailure;

  int status = 0;
  const Text reply = context.client.DeleteFile(*key, &status);
  return ReportServiceAnswer(context, kName, reply, status);
}

}  // namespace tessellon
