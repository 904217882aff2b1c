// access-token: prints the management access token that signs PATH (with its
// query) and BODY, for calling the management interface from a script.

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {

int RunAccessTokenCommand(CliContext& context, const std::vector<std::string>& args) {
  constexpr char kName[] = "access-token";
  const CliCommand& command = FindCommand(kName);
  if (args.empty() || args.size() > 2) return UsageError(context, command, "需要 PATH，可再给 BODY");
  const std::optional<Text> path = ArgumentToText(args[0]);
  const std::optional<Text> body = args.size() == 2 ? ArgumentToText(args[1]) : Text();
  if (!path || !body) return UsageError(context, command, "参数中含有无法识别的字符");
  if (!CheckAccount(context, kName, false)) return kExitFailure;
  context.out << TextToOutput(context.client.MakeAccessToken(*path, *body)) << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
