// Small pieces the storage commands of tessellon-cli share: checking that the
// account is complete, reporting the service's answer, and stopping on a signal.

#ifndef TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_
#define TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_

#include <stop_token>

#include "cli/cli.h"
#include "platform/stop_signals.h"
#include "storage/qiniu_client.h"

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

// While it lives, SIGINT and SIGTERM request the command's stop instead of
// ending the process: the command hands token() to its job (PublishJob::stop,
// QiniuClient::WithStop), so the request under way ends within about a second
// and no further one is sent, and the command can clean up and report what it
// did. Make one at the start of a command, on the thread that runs it, one at
// a time.
class StopOnSignals {
 public:
  StopOnSignals() = default;

  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // The command's stop.
  std::stop_token token() const { return signals_.token(); }

  // The command's exit status: 130 after SIGINT, 143 after SIGTERM, `status`
  // when neither arrived.
  int ExitStatus(int status) const { return signals_.ExitStatus(status); }

 private:
  StopSignals signals_;
};

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_COMMAND_SUPPORT_H_
