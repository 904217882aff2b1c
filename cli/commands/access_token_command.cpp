// access-token: prints the management access token that signs PATH (with its
// query) and BODY, for calling the management interface from a script.

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {

int RunAccessTokenCommand(CliContext& context, const ParsedArguments& args) {
  constexpr char kName[] = "access-token";
  const std::optional<Text> path = ArgumentToText(args.Text("PATH"));
  const std::optional<Text> body = ArgumentToText(args.Text("BODY"));
  if (!path || !body) return UsageError(context, "参数中含有无法识别的字符");
  if (!CheckAccount(context, kName, false)) return kExitFailure;
  context.out << TextToOutput(context.client.MakeAccessToken(*path, *body)) << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
