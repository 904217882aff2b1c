// upload: stores one local file in the bucket under a key, through the
// resumable interface (one block of 4 MiB in memory at a time) or, with --form,
// in one multipart request. Prints the service's reply; succeeds only when the
// service confirmed that it stored the file. A key the bucket holds with other
// content is kept (the service answers 614) unless --overwrite is given. On a terminal the
// percentage sent is drawn on standard error as the blocks (or the form's bytes) go out. SIGINT
// or SIGTERM stops the upload; the command then exits with 130 or 143.

#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "storage/upload_host_choice.h"

namespace tessellon {
namespace {

constexpr char kName[] = "upload";
constexpr char kUploadFailed[] = "上传失败";

// The percentage drawn on a terminal; none elsewhere.
ProgressCallback TerminalProgress(CliContext& context) {
  if (!context.errIsTerminal) return nullptr;
  return [&context](int percent) { context.err << "\r上传中 " << percent << "%" << std::flush; };
}

int UploadResumable(CliContext& context, QiniuClient& client, const Text& path, const Text& key,
                    ExistingKey existing) {
  const ProgressCallback progress = TerminalProgress(context);
  UploadHostChooser hosts(client, context.regionCacheFile);
  const ServiceResult result =
      hosts.Upload([&] { return client.UploadFileResult(path, key, progress, existing); });
  if (context.errIsTerminal) context.err << "\n";
  return ReportServiceResult(context, kName, kUploadFailed, result);
}

int UploadForm(CliContext& context, QiniuClient& client, const std::filesystem::path& nativePath,
               const Text& key, ExistingKey existing) {
  std::optional<Bytes> data = ReadFile(nativePath);
  if (!data) {
    context.err << "tessellon-cli " << kName << ": 无法读取文件 " << Utf8FromPath(nativePath)
                << "\n";
    return kExitFailure;
  }
  const ProgressCallback progress = TerminalProgress(context);
  UploadHostChooser hosts(client, context.regionCacheFile);
  // Insert-only, and with --overwrite sent once more under a token scoped to
  // the key when the service refuses (614), as the resumable upload does.
  const ServiceResult result =
      hosts.Upload([&] { return client.FormUploadBytesResult(*data, key, progress, existing); });
  if (context.errIsTerminal) context.err << "\n";
  return ReportServiceResult(context, kName, kUploadFailed, result);
}

int Upload(CliContext& context, const ParsedArguments& args, std::stop_token stop) {
  const std::string& file = args.Text("FILE");
  const bool form = args.Has("--form");
  const ExistingKey existing = args.Has("--overwrite") ? ExistingKey::kReplace : ExistingKey::kKeep;
  const std::optional<Text> path = ArgumentToText(file);
  if (!path) return UsageError(context, "FILE 中含有无法识别的字符");
  const std::optional<Text> key = ArgumentToText(args.Text("KEY"));
  if (!key || key->empty()) return UsageError(context, "KEY 为空或含有无法识别的字符");

  // Arguments arrive in UTF-8.
  const std::filesystem::path nativePath = PathFromUtf8(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(nativePath, ec)) {
    context.err << "tessellon-cli " << kName << ": 找不到文件 " << file << "\n";
    return kExitFailure;
  }
  if (!CheckAccount(context, kName, true)) return kExitFailure;
  // The upload's own client, which the command's stop ends.
  QiniuClient client = context.client.WithStop(stop);
  return form ? UploadForm(context, client, nativePath, *key, existing)
              : UploadResumable(context, client, *path, *key, existing);
}

}  // namespace

int RunUploadCommand(CliContext& context, const ParsedArguments& args) {
  StopOnSignals stop;
  return stop.ExitStatus(Upload(context, args, stop.token()));
}

}  // namespace tessellon
