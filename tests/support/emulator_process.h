// The local storage emulator (tools/storage_emulator.py) as a child process of a
// test: started on a free loopback port with one test account, stopped when the
// object goes. One emulator serves the upload, management and listing endpoints
// and the bucket's site, so every host of a client points at serviceHost().

#ifndef TESSELLON_TESTS_SUPPORT_EMULATOR_PROCESS_H_
#define TESSELLON_TESTS_SUPPORT_EMULATOR_PROCESS_H_

#include <string>
#include <vector>

#include "tests/support/server_process.h"

namespace tessellon::testing {

struct EmulatorAccount {
  std::string accessKey = "test-access-key";
  std::string secretKey = "test-secret-key";
  std::string bucket = "test-bucket";
};

// The emulator's certificate and key (PEM files) when it serves TLS.
struct EmulatorTls {
  std::string certFile;
  std::string keyFile;
};

class EmulatorProcess {
 public:
  // With `tls`, service requests must come over TLS with that certificate; the
  // control requests below stay plain HTTP.
  // `extraArguments` go on the emulator's command line as they are, e.g.
  // {"--region", "z2", "--bucket-region", "test-bucket=z2"}.
  explicit EmulatorProcess(const EmulatorAccount& account = EmulatorAccount(),
                           const EmulatorTls* tls = nullptr,
                           const std::vector<std::string>& extraArguments = {});

  bool running() const { return server_.running(); }
  int port() const { return server_.port(); }
  // "127.0.0.1:N": the Host header's value.
  std::string hostPort() const { return server_.hostPort(); }
  // The emulator as a client's host: "http://127.0.0.1:N", or
  // "https://127.0.0.1:N" when it serves TLS.
  std::string serviceHost() const { return (tls_ ? "https://" : "http://") + hostPort(); }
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
  // The upload host of region `name` ("z0" is port()) as "127.0.0.1:N";
  // empty when the emulator serves no such region.
  std::string RegionHostPort(const std::string& name) const;
  // What the bucket holds, as JSON: {key: {"fsize", "hash", "mimeType"}}.
  std::string Objects() const;
  // The stored object under `key` (UTF-8), or nothing when there is none.
  bool Fetch(const std::string& key, std::string* content) const;
  // The CDN refreshes taken since the last reset, as JSON: {"requests": [[link,
  // ...], ...], "urlSurplusDay": n}.
  std::string Refreshes() const;
  // Sets what the day's refresh quota has left (0: every refresh is over it).
  bool SetRefreshQuota(int surplus) const;

 private:
  EmulatorAccount account_;
  bool tls_;
  ServerProcess server_;
};

// The path of the emulator script in the source tree.
std::string EmulatorScriptPath();

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_EMULATOR_PROCESS_H_
