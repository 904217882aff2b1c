// token: prints the upload token for the configured account, so that a script
// (or a test against a local emulator) can upload with its own client. With
// --deadline the policy carries that Unix time instead of an hour from now, which
// makes the token reproducible.

#include <cstdint>

#include "cli/commands/commands.h"

namespace tessellon {
namespace {

// A deadline: decimal digits only, at most 2^53 - 1 so that it stays exact.
bool ParseDeadline(const std::string& text, std::int64_t& deadline) {
  if (text.empty() || text.size() > 16) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > (std::int64_t{1} << 53) - 1) return false;
  deadline = value;
  return true;
}

const CliCommand& TokenCommand() {
  for (const CliCommand& command : CliCommands()) {
    if (std::string(command.name) == "token") return command;
  }
  return CliCommands().front();
}

}  // namespace

int RunTokenCommand(CliContext& context, const std::vector<std::string>& args) {
  const CliCommand& command = TokenCommand();
  std::optional<std::string> key;
  std::optional<std::int64_t> deadline;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a == "--deadline") {
      std::int64_t value = 0;
      if (i + 1 >= args.size() || !ParseDeadline(args[i + 1], value)) {
        return UsageError(context, command, "--deadline 需要一个非负整数（Unix 时间，秒）");
      }
      deadline = value;
      ++i;
    } else if (!optionsEnded && !a.empty() && a[0] == '-') {
      return UsageError(context, command, "未知选项 " + a);
    } else if (key) {
      return UsageError(context, command, "只能给一个 KEY");
    } else {
      key = a;
    }
  }

  Text keyText;
  if (key) {
    std::optional<Text> converted = ArgumentToText(*key);
    if (!converted) return UsageError(context, command, "KEY 中含有无法识别的字符");
    keyText = *converted;
  }
  const QiniuClient& client = context.client;
  if (client.accessKey().empty() || client.secretKey().empty() || client.bucket().empty()) {
    context.err << "tessellon-cli token: 账号设置不完整，需要 AccessKey、SecretKey 和 Bucket（"
                << context.settingsPath.string() << "）\n";
    return kExitFailure;
  }
  const Text token =
      deadline ? client.MakeUploadToken(keyText, *deadline) : client.MakeUploadToken(keyText);
  context.out << TextToOutput(token) << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
