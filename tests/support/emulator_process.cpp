#include "tests/support/emulator_process.h"

#include <cctype>
#include <string>

namespace tessellon::testing {
namespace {

// Percent-encodes everything but unreserved characters and "/", so that a UTF-8
// key travels in a request path.
std::string EncodePath(const std::string& key) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The emulator's command line.
std::vector<std::string> EmulatorArguments(const EmulatorAccount& account, const EmulatorTls* tls) {
  std::vector<std::string> args = {"--access-key",    account.accessKey, "--secret-key",
                                   account.secretKey, "--bucket",        account.bucket};
  if (tls != nullptr) {
    args.insert(args.end(), {"--tls-cert", tls->certFile, "--tls-key", tls->keyFile});
  }
  return args;
}

}  // namespace

std::string EmulatorScriptPath() {
  return std::string(TESSELLON_SOURCE_DIR) + "/tools/storage_emulator.py";
}

EmulatorProcess::EmulatorProcess(const EmulatorAccount& account, const EmulatorTls* tls)
    : account_(account),
      tls_(tls != nullptr),
      server_(EmulatorScriptPath(), EmulatorArguments(account, tls)) {}

std::string EmulatorProcess::Log() const { return RawHttp(port(), "GET", "/_emulator/log"); }

void EmulatorProcess::ClearLog(bool objects) const {
  RawHttp(port(), "POST", "/_emulator/reset", objects ? "{\"objects\": true}" : "");
}

bool EmulatorProcess::PlanFailure(const std::string& json) const {
  int status = 0;
  RawHttp(port(), "POST", "/_emulator/fail", json, &status);
  return status == 200;
}

std::string EmulatorProcess::Refreshes() const {
  return RawHttp(port(), "GET", "/_emulator/refreshes");
}

bool EmulatorProcess::SetRefreshQuota(int surplus) const {
  int status = 0;
  RawHttp(port(), "POST", "/_emulator/refresh_quota",
          "{\"urlSurplusDay\": " + std::to_string(surplus) + "}", &status);
  return status == 200;
}

bool EmulatorProcess::Fetch(const std::string& key, std::string* content) const {
  int status = 0;
  std::string body = RawHttp(port(), "GET", "/" + EncodePath(key), "", &status);
  if (status != 200) return false;
  *content = body;
  return true;
}

}  // namespace tessellon::testing
