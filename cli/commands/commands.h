// The entry points of tessellon-cli's commands; the table in command_table.cpp
// names each one.

#ifndef TESSELLON_CLI_COMMANDS_COMMANDS_H_
#define TESSELLON_CLI_COMMANDS_COMMANDS_H_

#include <string>
#include <vector>

#include "cli/cli.h"

namespace tessellon {

int RunConfigCommand(CliContext& context, const std::vector<std::string>& args);
int RunPublishCommand(CliContext& context, const std::vector<std::string>& args);
int RunTokenCommand(CliContext& context, const std::vector<std::string>& args);
int RunUploadCommand(CliContext& context, const std::vector<std::string>& args);
int RunDeleteCommand(CliContext& context, const std::vector<std::string>& args);
int RunListCommand(CliContext& context, const std::vector<std::string>& args);
int RunAccessTokenCommand(CliContext& context, const std::vector<std::string>& args);
int RunMeasureCommand(CliContext& context, const std::vector<std::string>& args);
int RunSliceCommand(CliContext& context, const std::vector<std::string>& args);
int RunResizeCommand(CliContext& context, const std::vector<std::string>& args);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_COMMANDS_H_
