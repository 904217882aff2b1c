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

// Prints the service's reply (when there is one) on the output stream and, when
// the service did not do what was asked, a line on the error stream: `failure`
// (what did not happen, e.g. "上传失败"), the reason taken from the result, and
// the HTTP status when the reason does not already say it. Returns the exit
// status: success only when the result is done.
int ReportServiceResult(CliContext& context, const char* commandName, const char* failure,
                        const ServiceResult& result);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_
