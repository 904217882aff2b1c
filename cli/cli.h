// tessellon-cli: the window's work without the window, for scripts and tests.
//
//   tessellon-cli [--config FILE] [--upload-host HOST] [--rs-host HOST]
//                 [--rsf-host HOST] [--uc-host HOST] [--ca-file FILE]
//                 [--library FILE] COMMAND [ARGS]
//
//   tessellon-cli --help | --version
//   tessellon-cli COMMAND --help
//
// A host is reached over HTTPS unless it is written with "http://" in front;
// --ca-file names PEM certificates trusted besides the system's. An option not
// given is taken from the environment (app/service_environment.h), as the
// window takes it; RunCli reads the process environment for that.
// Without --upload-host, uploads go to the bucket's region host, asked of
// --uc-host (the service's query host by default) and kept in the region
// cache file beside the settings file. --library names the page library
// (else TESSELLON_LIBRARY, else tessellon-pages.sqlite beside the settings
// file): publish records each page there, and `pages` reads it.
//
// Arguments arrive in UTF-8 and are converted to Text; results go to standard
// output in UTF-8 and errors to standard error. Exit status: 0 success, 1 failure,
// 2 usage error.

#ifndef TESSELLON_CLI_CLI_H_
#define TESSELLON_CLI_CLI_H_

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/config/settings_file.h"
#include "cli/command_line.h"
#include "codec/text.h"
#include "storage/qiniu_client.h"

namespace tessellon {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CliCommand;

// What every command is handed, with its parsed arguments.
struct CliContext {
  CliContext(std::ostream& output, std::ostream& errors) : out(output), err(errors) {}

  std::filesystem::path settingsPath;
  bool settingsFileFound = false;
  std::filesystem::path regionCacheFile;  // where region answers are kept
  std::filesystem::path libraryFile;      // the page library (app/config/library_location.h)
  Settings settings;
  QiniuClient client;  // holds the account and hosts in force
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;           // progress may be drawn on standard error
  const CliCommand* command = nullptr;  // the command being run
};

// One command: its name, its syntax (arguments and options), what --help says of
// it, and its entry point, which is called only with arguments that passed the
// syntax.
struct CliCommand {
  const char* name;
  CommandSyntax syntax;
  const char* summary;
  int (*run)(CliContext& context, const ParsedArguments& args);
};

// Every command, in the order --help lists them.
const std::vector<CliCommand>& CliCommands();

// The options that come before the command (--config, the hosts, --version).
const CommandSyntax& GlobalSyntax();

// Runs one command line. `programFolder` is where the default settings file is
// looked for.
int RunCli(const std::vector<std::string>& args, const std::filesystem::path& programFolder,
           std::ostream& out, std::ostream& err, bool errIsTerminal = false);

// An argument (UTF-8) as Text; nothing when code page 936 cannot hold it.
std::optional<Text> ArgumentToText(const std::string& argument);

// A Text as UTF-8 for printing.
std::string TextToOutput(const Text& text);

// Reports a usage error of the command being run, with its usage line, on the
// error stream and returns kExitUsage.
int UsageError(CliContext& context, const std::string& problem);

}  // namespace tessellon

#endif  // TESSELLON_CLI_CLI_H_
