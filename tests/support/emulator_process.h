// The local storage emulator (tools/storage_emulator.py) as a child process of a
// test: started on a free loopback port with one test account, stopped when the
// object goes. One emulator serves the upload, management and listing endpoints
// and the bucket's site, so every host of a client points at hostPort().

#ifndef TESSELLON_TESTS_SUPPORT_EMULATOR_PROCESS_H_
#define TESSELLON_TESTS_SUPPORT_EMULATOR_PROCESS_H_

#include <string>

#include "tests/support/server_process.h"

namespace tessellon::testing {

struct EmulatorAccount {
  std::string accessKey = "test-access-key";
  std::string secretKey = "test-secret-key";
  std::string bucket = "test-bucket";
};

class EmulatorProcess {
 public:
  explicit EmulatorProcess(const EmulatorAccount& account = EmulatorAccount());

  bool running() const { return server_.running(); }
  int port() const { return server_.port(); }
  std::string hostPort() const { return server_.hostPort(); }
  const EmulatorAccount& account() const { return account_; }

  // The request log as JSON (see the emulator's description of /_emulator/log).
  std::string Log() const;
  // Forgets the log and every planned failure; with `objects` also every stored
  // object and block.
  void ClearLog(bool objects = false) const;
  // Plans a failure; `json` is the body of POST /_emulator/fail, for example
  // {"kind":"mkblk","nth":2,"action":"status","status":599,"body":"..."}.
  // Returns false when the emulator refused the plan.
  bool PlanFailure(const std::string& json) const;
  // The stored object under `key` (UTF-8), or nothing when there is none.
  bool Fetch(const std::string& key, std::string* content) const;

 private:
  EmulatorAccount account_;
  ServerProcess server_;
};

// The path of the emulator script in the source tree.
std::string EmulatorScriptPath();

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_EMULATOR_PROCESS_H_
