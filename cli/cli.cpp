#include "cli/cli.h"

#include "app/app_paths.h"
#include "codec/encoding.h"

namespace tessellon {

std::optional<Text> ArgumentToText(const std::string& argument) {
  return Utf8ToAnsiChecked(argument);
}

std::string TextToOutput(const Text& text) { return AnsiToUtf8(text); }

int UsageError(CliContext& context, const CliCommand& command, const std::string& problem) {
  context.err << "tessellon-cli " << command.name << ": " << problem << "\n"
              << "用法: tessellon-cli " << command.name << " " << command.arguments << "\n";
  return kExitUsage;
}

namespace {

void PrintHelp(std::ostream& out) {
  out << "用法: tessellon-cli [--config FILE] [--upload-host HOST] [--rs-host HOST] "
         "[--rsf-host HOST] COMMAND [ARGS]\n\n"
         "账号从程序目录下的 qnconfig.ini 读取，或用 --config 指定同样格式的文件。\n"
         "主机名可带端口，例如 127.0.0.1:9000。\n\n命令:\n";
  for (const CliCommand& command : CliCommands()) {
    out << "  " << command.name << " " << command.arguments << "\n      " << command.summary
        << "\n";
  }
}

struct GlobalOptions {
  std::optional<std::string> config;
  std::string uploadHost;
  std::string rsHost;
  std::string rsfHost;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, const std::filesystem::path& programFolder,
           std::ostream& out, std::ostream& err, bool errIsTerminal) {
  GlobalOptions options;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      PrintHelp(out);
      return kExitSuccess;
    }
    std::string* value = nullptr;
    std::string configValue;
    if (a == "--config") {
      value = &configValue;
    } else if (a == "--upload-host") {
      value = &options.uploadHost;
    } else if (a == "--rs-host") {
      value = &options.rsHost;
    } else if (a == "--rsf-host") {
      value = &options.rsfHost;
    } else {
      break;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      err << "tessellon-cli: " << a << " 需要一个值\n";
      return kExitUsage;
    }
    *value = args[++i];
    if (a == "--config") options.config = configValue;
  }
  if (i >= args.size()) {
    err << "tessellon-cli: 缺少命令\n";
    PrintHelp(err);
    return kExitUsage;
  }
  if (!args[i].empty() && args[i][0] == '-') {
    err << "tessellon-cli: 未知选项 " << args[i] << "\n";
    return kExitUsage;
  }

  const CliCommand* command = nullptr;
  for (const CliCommand& c : CliCommands()) {
    if (args[i] == c.name) command = &c;
  }
  if (command == nullptr) {
    err << "tessellon-cli: 未知命令 " << args[i] << "（用 --help 查看所有命令）\n";
    return kExitUsage;
  }

  CliContext context(out, err);
  context.errIsTerminal = errIsTerminal;
  context.settingsPath =
      options.config ? std::filesystem::path(*options.config)
                     : ResolveAppPaths(programFolder).settingsFile;
  std::error_code ec;
  context.settingsFileFound = std::filesystem::is_regular_file(context.settingsPath, ec);
  if (options.config && !context.settingsFileFound) {
    err << "tessellon-cli: 找不到设置文件 " << context.settingsPath.string() << "\n";
    return kExitFailure;
  }
  context.settings = LoadSettingsFile(context.settingsPath);

  std::optional<Text> uploadHost = ArgumentToText(options.uploadHost);
  std::optional<Text> rsHost = ArgumentToText(options.rsHost);
  std::optional<Text> rsfHost = ArgumentToText(options.rsfHost);
  if (!uploadHost || !rsHost || !rsfHost) {
    err << "tessellon-cli: 主机名中含有无法识别的字符\n";
    return kExitUsage;
  }
  context.client.SetAccount(context.settings.accessKey, context.settings.secretKey,
                            context.settings.bucket, *uploadHost);
  context.client.SetManagementHosts(*rsHost, *rsfHost);

  std::vector<std::string> commandArgs(args.begin() + static_cast<long>(i) + 1, args.end());
  return command->run(context, commandArgs);
}

}  // namespace tessellon
