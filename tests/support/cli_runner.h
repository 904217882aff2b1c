// Running the programs under test the way a test needs: tessellon-cli's RunCli
// in this process, or a built program as a child process, each with its exit
// status, standard output and standard error captured. Use from one thread.

#ifndef TESSELLON_TESTS_SUPPORT_CLI_RUNNER_H_
#define TESSELLON_TESTS_SUPPORT_CLI_RUNNER_H_

#include <filesystem>
#include <string>
#include <vector>

namespace tessellon::testing {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program could not be run or was killed
  std::string out;
  std::string err;
  double secondsAfterSignal = -1;  // from the signal sent to the end; -1: none sent
};

// When a run sends its child a signal: once standard output holds `afterOutput`
// (at once when empty), `delayMs` later.
struct SignalPlan {
  int signal = 0;
  std::string afterOutput;
  int delayMs = 0;
};

// The retry pause factor (TESSELLON_TEST_RETRY_PAUSE_SCALE) of every program run
// here: pauses of about 5, 10 and 20 ms before a request is tried again, so that
// a failing service costs a test only the requests themselves. A test may name
// another factor in the environment it passes; the pauses in use are checked by
// the storage tests of RetryPause.
inline constexpr char kTestRetryPauseScale[] = "0.01";

// Runs tessellon-cli with `args` in this process; `programFolder` stands for the
// folder of the executable (where qnconfig.ini is looked for by default), and
// `errIsTerminal` says whether progress may be drawn on standard error. Sets the
// retry pause factor above in this process's environment unless it has one.
ProgramRun RunCliInProcess(const std::vector<std::string>& args,
                           const std::filesystem::path& programFolder, bool errIsTerminal = false);

// Runs `program` with `args` as a child process, its environment being this
// process's with the "NAME=value" entries of `environment` added (they win over
// this process's) and the retry pause factor above, and waits for it.
// The child starts with the default action for SIGINT and SIGTERM.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});
// The same, sending the child a signal as `plan` says (unless it ended first).
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const SignalPlan& plan);

// A program of the build tree, e.g. BuiltProgram("tessellon-cli").
std::filesystem::path BuiltProgram(const std::string& name);

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_CLI_RUNNER_H_
