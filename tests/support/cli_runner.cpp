#include "tests/support/cli_runner.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "app/config/service_environment.h"
#include "cli/cli.h"
#include "tests/support/test_folders.h"

extern char** environ;

namespace tessellon::testing {

ProgramRun RunCliInProcess(const std::vector<std::string>& args,
                           const std::filesystem::path& programFolder, bool errIsTerminal) {
  setenv(kTestRetryPauseScaleVariable, kTestRetryPauseScale, 0);
  std::ostringstream out, err;
  const int status = RunCli(args, programFolder, out, err, errIsTerminal);
  return {status, out.str(), err.str()};
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
  return RunProgram(program, args, environment, SignalPlan());
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const SignalPlan& plan) {
  using Clock = std::chrono::steady_clock;
  ProgramRun run;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return run;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  std::vector<std::string> argStrings = {program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The first entry of a name is the one a program reads: the test's own come
  // first, then the pause factor, then this process's that neither names.
  std::vector<std::string> envStrings = environment;
  envStrings.push_back(std::string(kTestRetryPauseScaleVariable) + "=" + kTestRetryPauseScale);
  auto named = [&envStrings](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::any_of(envStrings.begin(), envStrings.end(), [name](const std::string& given) {
      return std::string_view(given).substr(0, given.find('=')) == name;
    });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!named(*e)) envStrings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // A test run in the background of a shell inherits ignored signals; the
  // child gets the defaults whatever this process has.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);

  // Both streams are drained together, so a child that fills one pipe never waits.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  bool signalDue = plan.signal != 0;
  Clock::time_point sendAt = Clock::time_point::max();
  Clock::time_point sentAt;
  while (spawned == 0 && open > 0) {
    if (signalDue && sendAt == Clock::time_point::max() &&
        run.out.find(plan.afterOutput) != std::string::npos) {
      sendAt = Clock::now() + std::chrono::milliseconds(plan.delayMs);
    }
    if (signalDue && Clock::now() >= sendAt) {
      kill(pid, plan.signal);
      sentAt = Clock::now();
      signalDue = false;
    }
    int waitMs = -1;
    if (signalDue && sendAt != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(sendAt - Clock::now());
      waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const int ready = poll(fds, 2, waitMs);
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  if (plan.signal != 0 && !signalDue) {
    run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - sentAt).count();
  }
  return run;
}

std::filesystem::path BuiltProgram(const std::string& name) {
  return std::filesystem::path(BuildFolder()) / name;
}

}  // namespace tessellon::testing
