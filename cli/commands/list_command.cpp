// list: lists the bucket's objects, one page of the service's reply. Prints the
// reply as the service gave it (its "marker" continues the listing) and
// succeeds only when the service answered with success.

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"

namespace tessellon {

int RunListCommand(CliContext& context, const ParsedArguments& args) {
  constexpr char kName[] = "list";
  const std::optional<Text> prefix = ArgumentToText(args.Text("--prefix"));
  const std::optional<Text> marker = ArgumentToText(args.Text("--marker"));
  const std::optional<Text> delimiter = ArgumentToText(args.Text("--delimiter"));
  if (!prefix || !marker || !delimiter) return UsageError(context, "选项的值含有无法识别的字符");
  const int limit = static_cast<int>(args.Number("--limit"));
  if (!CheckAccount(context, kName, true)) return kExitFailure;

  int status = 0;
  const Text reply = context.client.ListFiles(*marker, limit, *prefix, *delimiter, &status);
  return ReportServiceAnswer(context, kName, reply, status);
}

}  // namespace tessellon
