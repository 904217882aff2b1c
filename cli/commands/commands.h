// The entry points of tessellon-cli's commands; the table in command_table.cpp
// names each one and gives it only arguments that passed its syntax there.

#ifndef TESSELLON_CLI_COMMANDS_COMMANDS_H_
#define TESSELLON_CLI_COMMANDS_COMMANDS_H_

#include "cli/cli.h"

namespace tessellon {

int RunConfigCommand(CliContext& context, const ParsedArguments& args);
int RunPublishCommand(CliContext& context, const ParsedArguments& args);
int RunTokenCommand(CliContext& context, const ParsedArguments& args);
int RunUploadCommand(CliContext& context, const ParsedArguments& args);
int RunDeleteCommand(CliContext& context, const ParsedArguments& args);
int RunListCommand(CliContext& context, const ParsedArguments& args);
int RunAccessTokenCommand(CliContext& context, const ParsedArguments& args);
int RunMeasureCommand(CliContext& context, const ParsedArguments& args);
int RunSliceCommand(CliContext& context, const ParsedArguments& args);
int RunResizeCommand(CliContext& context, const ParsedArguments& args);
int RunPagesCommand(CliContext& context, const ParsedArguments& args);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_COMMANDS_H_
