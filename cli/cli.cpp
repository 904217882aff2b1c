/*
 * RunCli parses the global words with GlobalSyntax and answers --help and --version at once. It
 * then finds the command named by COMMAND and parses the remaining words with that command's
 * syntax. Before the command's run is called, it builds a CliContext: the settings, region cache
 * and library paths (placed beside the --config file when one is given), the settings as read and
 * checked, and a client set up with the account, hosts and any extra certificates. Usage problems
 * end with kExitUsage and failed files or certificates with kExitFailure. ArgumentToText and
 * TextToOutput convert between UTF-8 command-line text and Text.
 */
#include "cli/cli.h"

#include "app/config/app_paths.h"
#include "app/config/library_location.h"
#include "app/config/service_environment.h"
#include "app/config/trusted_certificates.h"
#include "app/present/config_text.h"
#include "codec/encoding.h"
#include "platform/utf8_path.h"
#include "storage/region_cache.h"
#include "tessellon_version.h"

namespace tessellon {

std::optional<Text> ArgumentToText(const std::string& argument) {
  // Gives nothing when the argument holds a character the conversion refuses; RunCli turns that
  // into a usage error for the hosts.
  return Utf8ToAnsiChecked(argument);
}

std::string TextToOutput(const Text& text) { return AnsiToUtf8(text); }

namespace {

constexpr char kProgram[] = "tessellon-cli";

// "tessellon-cli" and, for a command, its name: what starts every message.
std::string Caller(const CliCommand* command) {
  return command == nullptr ? kProgram : std::string(kProgram) + " " + command->name;
}

// The caller and its usage line, e.g. "tessellon-cli delete KEY".
std::string Usage(const CliCommand* command) {
  // A syntax with no arguments or options gives an empty line, so no trailing space is added and
  // the result is just the caller, e.g. "tessellon-cli NAME".
  const std::string line = UsageLine(command == nullptr ? GlobalSyntax() : command->syntax);
  return Caller(command) + (line.empty() ? "" : " ") + line;
}

int ReportUsageError(std::ostream& err, const CliCommand* command, const std::string& problem) {
  // The message has three parts: who speaks, the problem, and the usage line. Only when no command
  // was identified does it add the hint about --help.
  err << Caller(command) << ": " << problem << "\n用法: " << Usage(command) << "\n";
  if (command == nullptr) err << "用 " << kProgram << " --help 查看所有命令\n";
  return kExitUsage;
}

void PrintHelp(std::ostream& out) {
  out << "用法: " << Usage(nullptr) << "\n"
      << "      " << kProgram
      << " COMMAND --help\n\n"
         "账号从程序目录下的 qnconfig.ini 读取，或用 --config 指定同样格式的文件。\n"
         "主机名可带端口，例如 127.0.0.1:9000；默认用 HTTPS 连接，写成 http://127.0.0.1:9000\n"
         "则用 HTTP（本地模拟服务）。--ca-file 指定的证书在系统证书之外也被信任。\n"
         "不给 --upload-host 时，上传前向 --uc-host（默认 "
         "uc.qbox.me）查询空间所在区域的上传主机，\n"
         "结果按有效期保存在设置文件旁的 qnregions.json 中。\n"
         "没有给出的选项取环境变量 TESSELLON_UPLOAD_HOST、TESSELLON_UC_HOST、\n"
         "TESSELLON_RS_HOST、TESSELLON_RSF_HOST、TESSELLON_CA_FILE 的值。\n"
         "每次发布的页面记在页面库中：--library 指定的文件，否则环境变量 TESSELLON_LIBRARY，\n"
         "否则设置文件旁的 tessellon-pages.sqlite；用 pages 命令查看。\n\n命令:\n";
  // Each listed line comes from the command's own syntax, so the help follows the order of
  // CliCommands and matches what ParseArguments accepts.
  for (const CliCommand& command : CliCommands()) {
    const std::string line = UsageLine(command.syntax);
    out << "  " << command.name << (line.empty() ? "" : " ") << line << "\n      "
        << command.summary << "\n";
  }
}

void PrintCommandHelp(std::ostream& out, const CliCommand& command) {
  out << "用法: " << Usage(&command) << "\n\n" << command.summary << "\n";
}

}  // namespace

int UsageError(CliContext& context, const std::string& problem) {
  return ReportUsageError(context.err, context.command, problem);
}

int RunCli(const std::vector<std::string>& args, const std::filesystem::path& programFolder,
           std::ostream& out, std::ostream& err, bool errIsTerminal) {
  ParsedArguments global;
  ParseOutcome parsed = ParseArguments(GlobalSyntax(), args, global);
  // A help request returns here even if a problem was noted earlier among the global words.
  if (parsed.kind == ParseOutcome::Kind::kHelp) {
    PrintHelp(out);
    return kExitSuccess;
  }
  // --version is looked at only after a clean parse; a usage error among the global words is
  // reported instead.
  if (parsed.kind == ParseOutcome::Kind::kParsed && global.Has("--version")) {
    out << kProgram << " " << TESSELLON_VERSION << "\n";
    return kExitSuccess;
  }
  if (parsed.kind == ParseOutcome::Kind::kUsageError) {
    return ReportUsageError(err, nullptr, parsed.problem);
  }

  const CliCommand* command = nullptr;
  // The loop keeps the last command whose name matches; an unknown or empty COMMAND leaves it
  // null.
  for (const CliCommand& c : CliCommands()) {
    if (global.Text("COMMAND") == c.name) command = &c;
  }
  if (command == nullptr) {
    return ReportUsageError(err, nullptr, "未知命令 " + global.Text("COMMAND"));
  }
  ParsedArguments commandArgs;
  // global.rest() holds the words after COMMAND, so a --help there is answered for that command
  // alone.
  parsed = ParseArguments(command->syntax, global.rest(), commandArgs);
  if (parsed.kind == ParseOutcome::Kind::kHelp) {
    PrintCommandHelp(out, *command);
    return kExitSuccess;
  }
  if (parsed.kind == ParseOutcome::Kind::kUsageError) {
    return ReportUsageError(err, command, parsed.problem);
  }

  CliContext context(out, err);
  context.errIsTerminal = errIsTerminal;
  context.command = command;
  const bool configGiven = global.Has("--config");
  const AppPaths paths = ResolveAppPaths(programFolder);
  // The --config value is taken as a UTF-8 path; without it the default settings file from
  // ResolveAppPaths under programFolder is used.
  context.settingsPath = configGiven ? PathFromUtf8(global.Text("--config")) : paths.settingsFile;
  // Answers about one account's buckets stay beside that account's settings.
  context.regionCacheFile = configGiven ? context.settingsPath.parent_path() / kRegionCacheFileName
                                        : paths.regionCacheFile;
  // So are the pages published with them.
  context.libraryFile = ChooseLibraryFile(
      global.Text("--library"),
      configGiven ? context.settingsPath.parent_path() / kLibraryFileName : paths.libraryFile);
  // A file refused for what it is stops every command, as it warns in the
  // window: the account it was meant to hold is not there.
  const LoadedSettings loaded = ReadSettingsFile(context.settingsPath);
  if (!loaded.refusal.ok()) {
    err << kProgram << ": " << SettingsRefusalText(loaded.refusal) << "\n";
    return kExitFailure;
  }
  context.settingsFileFound = loaded.found;
  // A missing default file is allowed, and commands can check settingsFileFound; a file named with
  // --config must exist.
  if (configGiven && !context.settingsFileFound) {
    err << kProgram << ": 找不到设置文件 " << Utf8FromPath(context.settingsPath) << "\n";
    return kExitFailure;
  }
  context.settings = loaded.settings;
  // Yields the caption of a field that holds a line break, or null when none does.
  if (const char* caption = FieldWithLineBreak(context.settings)) {
    // Never sent as a header nor written into a link.
    err << kProgram << ": " << LineBreakInFieldMessage(caption) << "（"
        << Utf8FromPath(context.settingsPath) << "）\n";
    return kExitFailure;
  }

  // Each host and the certificate file come from the option when it is given,
  // else from the environment, else the service's own host (the system's
  // certificates alone) is used.
  const ServiceEnvironment environment = ReadServiceEnvironment();
  // The option wins whenever it is present, even with an empty value, because Has is tested rather
  // than emptiness.
  auto chosen = [&global](const char* option, const std::string& fromEnvironment) {
    return global.Has(option) ? global.Text(option) : fromEnvironment;
  };
  std::optional<Text> uploadHost = ArgumentToText(chosen("--upload-host", environment.uploadHost));
  std::optional<Text> rsHost = ArgumentToText(chosen("--rs-host", environment.rsHost));
  std::optional<Text> rsfHost = ArgumentToText(chosen("--rsf-host", environment.rsfHost));
  std::optional<Text> ucHost = ArgumentToText(chosen("--uc-host", environment.ucHost));
  // Any host that cannot be converted is reported with the global usage line, since nullptr is
  // passed as the command.
  if (!uploadHost || !rsHost || !rsfHost || !ucHost) {
    return ReportUsageError(err, nullptr, "主机名中含有无法识别的字符");
  }
  context.client.SetAccount(context.settings.accessKey, context.settings.secretKey,
                            context.settings.bucket, *uploadHost);
  context.client.SetManagementHosts(*rsHost, *rsfHost);
  context.client.SetRegionQueryHost(*ucHost);
  if (environment.retryPauseScale) {  // in tests only
    // The current options are copied first, so only the retry pause scale changes.
    ConnectionOptions connection = context.client.connection();
    connection.retryPauseScale = *environment.retryPauseScale;
    context.client.SetConnectionOptions(connection);
  }
  const bool caOption = global.Has("--ca-file");
  // Certificates are loaded when either the option or the environment names a file. The error
  // message names the environment variable only when the path came from there.
  if (caOption || !environment.caFile.empty()) {
    Reason refusal;
    if (!TrustCertificateFile(context.client, chosen("--ca-file", environment.caFile), &refusal)) {
      err << kProgram << ": " << CertificateFileText(refusal)
          << (caOption ? "" : std::string("（环境变量 ") + kCaFileVariable + "）") << "\n";
      return kExitFailure;
    }
  }

  // The exit status is whatever the command's entry point returns.
  return command->run(context, commandArgs);
}

}  // namespace tessellon
