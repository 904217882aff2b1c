// Small pieces the storage commands of tessellon-cli share: checking that the
// account is complete, and reporting the service's answer.

#ifndef TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_
#define TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_

#include "cli/cli.h"

namespace tessellon {

// True when the client has what signing needs: access key and secret key, and
// with `needBucket` the bucket. Otherwise reports on the error stream, naming
// the settings file, and returns false.
bool CheckAccount(CliContext& context, const char* commandName, bool needBucket);

// Prints the service's reply (when there is one) on the output stream and, for
// any status but 200, a line on the error stream; returns the exit status:
// success only for 200.
int ReportServiceAnswer(CliContext& context, const char* commandName, const Text& reply,
                        int status);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_
