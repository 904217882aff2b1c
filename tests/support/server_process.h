// Test helpers that run a Python test server as a child process: the HTTP echo
// server of the http tests and the local storage emulator of tools/.
//
// A server is started with "--port 0", binds a free loopback port and announces
// it on its standard output as the line "port N"; the helper waits for that line
// (the server is then accepting connections) and stops the child in its
// destructor. Use one object from one thread.

#ifndef TESSELLON_TESTS_SUPPORT_SERVER_PROCESS_H_
#define TESSELLON_TESTS_SUPPORT_SERVER_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessellon::testing {

class ServerProcess {
 public:
  // Starts python3 on `script` with `args` followed by "--port 0" and waits up to
  // 20 seconds for the port. running() tells whether that worked.
  ServerProcess(const std::string& script, const std::vector<std::string>& args);
  ~ServerProcess();

  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "127.0.0.1:N", the form the clients take as a host.
  std::string hostPort() const;
  // "http://127.0.0.1:N".
  std::string baseUrl() const { return "http://" + hostPort(); }

  // Ends the child (SIGTERM, then SIGKILL after 5 s) and waits for it.
  void Stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// One plain HTTP/1.0 exchange over a socket of its own, independent of the code
// under test: sends `method` `path` with `body` to 127.0.0.1:`port` and returns
// the response body; sets `status` when given (0 when the exchange failed).
std::string RawHttp(int port, const std::string& method, const std::string& path,
                    const std::string& body = "", int* status = nullptr);

// A loopback port on which nothing listens (bound and released again).
int UnusedPort();

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_SERVER_PROCESS_H_
