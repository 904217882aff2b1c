#include "tests/support/emulator_process.h"

#include <cctype>
#include <string>

#include "tests/support/test_folders.h"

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
std::vector<std::string> EmulatorArguments(const EmulatorAccount& account, const EmulatorTls* tls,
                                           const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--access-key",    account.accessKey, "--secret-key",
                                   account.secretKey, "--bucket",        account.bucket};
  if (tls != nullptr) {
    args.insert(args.end(), {"--tls-cert", tls->certFile, "--tls-key", tls->keyFile});
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

}  // namespace

std::string EmulatorScriptPath() { return SourceFolder() + "/tools/storage_emulator.py"; }

EmulatorProcess::EmulatorProcess(const EmulatorAccount& account, const EmulatorTls* tls,
                                 const std::vector<std::string>& extraArguments)
    : account_(account),
      tls_(tls != nullptr),
      server_(EmulatorScriptPath(), EmulatorArguments(account, tls, extraArguments)) {}

std::string EmulatorProcess::RegionHostPort(const std::string& name) const {
  // The answer is one flat object of names and "127.0.0.1:N" texts.
  const std::string regions = RawHttp(port(), "GET", "/_emulator/regions");
  const std::string probe = "\"" + name + "\":\"";
  const std::size_t at = regions.find(probe);
  if (at == std::string::npos) return "";
  const std::size_t start = at + probe.size();
  return regions.substr(start, regions.find('"', start) - start);
}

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

std::string EmulatorProcess::Objects() const {
  return RawHttp(port(), "GET", "/_emulator/objects");
}

bool EmulatorProcess::Fetch(const std::string& key, std::string* content) const {
  int status = 0;
  std::string body = RawHttp(port(), "GET", "/" + EncodePath(key), "", &status);
  if (status != 200) return false;
  *content = body;
  return true;
}

}  // namespace tessellon::testing
