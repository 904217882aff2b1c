// list: lists the bucket's objects, one page of the service's reply. Prints the
// reply as the service gave it (its "marker" continues the listing) and
// succeeds only when the service answered with success.

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {
namespace {

// A limit: 1 to 9 decimal digits.
bool ParseLimit(const std::string& text, int& limit) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  limit = value;
  return true;
}

}  // namespace

int RunListCommand(CliContext& context, const std::vector<std::string>& args) {
  constexpr char kName[] = "list";
  const CliCommand& command = FindCommand(kName);
  Text prefix;
  Text marker;
  Text delimiter;
  int limit = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    Text* target = nullptr;
    if (a == "--prefix") {
      target = &prefix;
    } else if (a == "--marker") {
      target = &marker;
    } else if (a == "--delimiter") {
      target = &delimiter;
    } else if (a == "--limit") {
      if (i + 1 >= args.size() || !ParseLimit(args[i + 1], limit)) {
        return UsageError(context, command, "--limit 需要一个非负整数（0 表示默认的 1000）");
      }
      ++i;
      continue;
    } else {
      return UsageError(context, command, "未知参数 " + a);
    }
    if (i + 1 >= args.size()) return UsageError(context, command, a + " 需要一个值");
    std::optional<Text> value = ArgumentToText(args[++i]);
    if (!value) return UsageError(context, command, a + " 的值含有无法识别的字符");
    *target = *value;
  }
  if (!CheckAccount(context, kName, true)) return kExitFailure;

  return ReportServiceResult(context, kName, "列出失败",
                             context.client.ListFilesResult(marker, limit, prefix, delimiter));
}

}  // namespace tessellon
