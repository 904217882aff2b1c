// The storage emulator's request log read into plain structs, for tests that
// check what the client put on the wire.

#ifndef TESSELLON_TESTS_STORAGE_EMULATOR_LOG_H_
#define TESSELLON_TESTS_STORAGE_EMULATOR_LOG_H_

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "codec/encoding.h"
#include "json/json_document.h"

namespace tessellon::testing {

// The bytes of Base64 `text`, standard or (with `urlSafe`) URL-safe, up to the
// first character outside the alphabet (the padding).
inline std::string Base64Decoded(const std::string& text, bool urlSafe = false) {
  static const std::string kStandard =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const std::string kUrlSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::string& alphabet = urlSafe ? kUrlSafe : kStandard;
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t at = alphabet.find(c);
    if (at == std::string::npos) break;
    bits = (bits << 6) | static_cast<unsigned>(at);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string kind;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  long long bodyLength = 0;
  std::string bodyBase64;  // standard Base64; bodies up to 64 KiB only
  int status = 0;
  std::string injected;

  // The value of the first header named `name` (exact case), or "".
  std::string Header(const std::string& name) const {
    for (const auto& h : headers) {
      if (h.first == name) return h.second;
    }
    return "";
  }

  // The body as it came (logged for bodies up to 64 KiB; empty otherwise).
  std::string Body() const { return Base64Decoded(bodyBase64); }

  // The value of the form field `name` of a multipart body, or "".
  std::string FormField(const std::string& name) const {
    const std::string body = Body();
    const std::string head = "name=\"" + name + "\"\r\n\r\n";
    const std::size_t at = body.find(head);
    if (at == std::string::npos) return "";
    const std::size_t start = at + head.size();
    return body.substr(start, body.find("\r\n", start) - start);
  }
};

// Every request of the log but the tests' own reads of stored objects. The log
// comes in UTF-8; its texts (a path with Chinese characters) are read back as
// code page 936.
inline std::vector<LoggedRequest> ParseLog(const std::string& json) {
  std::vector<LoggedRequest> requests;
  JsonDocument log;
  if (!log.Parse(Utf8ToAnsi(json))) return requests;
  const int count = log.Count();
  for (int i = 0; i < count; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    LoggedRequest r;
    r.method = log.GetValue(at + ".method");
    r.path = log.GetValue(at + ".path");
    r.kind = log.GetValue(at + ".kind");
    r.bodyLength = std::atoll(log.GetValue(at + ".body_length").c_str());
    r.bodyBase64 = log.GetValue(at + ".body_b64");
    r.status = std::atoi(log.GetValue(at + ".status").c_str());
    r.injected = log.GetValue(at + ".injected");
    const int headerCount = log.Count(at + ".headers");
    for (int h = 0; h < headerCount; ++h) {
      const std::string hp = at + ".headers[" + std::to_string(h) + "]";
      r.headers.emplace_back(log.GetValue(hp + "[0]"), log.GetValue(hp + "[1]"));
    }
    if (r.kind != "get") requests.push_back(std::move(r));
  }
  return requests;
}

// The requests of one kind ("mkblk", "mkfile", "form", "delete", "list", ...).
inline std::vector<LoggedRequest> OfKind(const std::vector<LoggedRequest>& all,
                                         const std::string& kind) {
  std::vector<LoggedRequest> some;
  for (const LoggedRequest& r : all) {
    if (r.kind == kind) some.push_back(r);
  }
  return some;
}

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_STORAGE_EMULATOR_LOG_H_
