// token: prints the upload token for the configured account, so that a script
// (or a test against a local emulator) can upload with its own client. With
// --deadline the policy carries that Unix time instead of an hour from now, which
// makes the token reproducible.

#include <cstdint>

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {

int RunTokenCommand(CliContext& context, const ParsedArguments& args) {
  const std::optional<Text> keyText = ArgumentToText(args.Text("KEY"));
  if (!keyText) return UsageError(context, "KEY 中含有无法识别的字符");
  std::optional<std::int64_t> deadline;
  if (args.Has("--deadline")) deadline = args.Number("--deadline");
  const QiniuClient& client = context.client;
  if (!CheckAccount(context, "token", true)) return kExitFailure;
  const Text token =
      deadline ? client.MakeUploadToken(*keyText, *deadline) : client.MakeUploadToken(*keyText);
  context.out << TextToOutput(token) << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
