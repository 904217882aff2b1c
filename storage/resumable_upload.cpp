// Resumable upload: mkblk, bput and mkfile, and the driver that sends a local
// file through them block by block.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "codec/base64.h"
#include "codec/encoding.h"
#include "json/json_document.h"
#include "storage/qiniu_client.h"
#include "storage/service_request.h"

namespace tessellon {
namespace {

// The header block of an upload request, built from its fixed literals: no blank
// after a colon except the one inside "UpToken ".
Text UploadHeaders(const Text& host, const char* contentType, std::size_t contentLength,
                   const Text& token) {
  return "Host:" + host + "\r\nContent-Type:" + contentType +
         "\r\nContent-Length:" + std::to_string(contentLength) +
         "\r\nAuthorization:UpToken " + token;
}

// The local file behind a code page 936 path. The path is handed to the system
// in UTF-8, which std::filesystem turns into the native form.
std::optional<std::filesystem::path> NativePath(const Text& filePath) {
  std::optional<std::string> utf8 = AnsiToUtf8Checked(filePath);
  if (!utf8 || utf8->empty()) return std::nullopt;
  return std::filesystem::path(std::u8string(utf8->begin(), utf8->end()));
}

// Percentage of `sent` in `total`, rounded half away from zero; 0 for an empty
// file.
int Percent(std::int64_t sent, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(sent) / static_cast<double>(total) * 100.0));
}

// True when `reply` is the service's success answer: a JSON object without an
// "error" member.
bool IsSuccessReply(const Text& reply) {
  const std::size_t first = reply.find_first_not_of(" \t\r\n");
  if (first == Text::npos || reply[first] != '{') return false;
  JsonDocument document;
  return document.Parse(reply) && !document.Has("error");
}

}  // namespace

Text QiniuClient::MakeBlock(std::int64_t blockSize, const Text& token, const Bytes& data,
                            int* status) const {
  const Text url = "http://" + uploadHost_ + "/mkblk/" + std::to_string(blockSize);
  const Text headers = UploadHeaders(uploadHost_, "application/octet-stream", data.size(), token);
  return BytesAsText(PostToService(url, headers, data, status));
}

Text QiniuClient::PutChunk(const Text& ctx, std::int64_t offset, const Text& token,
                           const Bytes& data, int* status) const {
  const Text url = "http://" + uploadHost_ + "/bput/" + ctx + "/" + std::to_string(offset);
  const Text headers = UploadHeaders(uploadHost_, "application/octet-stream", data.size(), token);
  return BytesAsText(PostToService(url, headers, data, status));
}

Text QiniuClient::MakeFile(const Text& token, std::int64_t fileSize, const Text& key,
                           const std::vector<Text>& ctxList, int* status) const {
  const Text utf8Key = Utf8Form(key);
  const Text encodedKey = UrlSafeBase64(Base64Encode(Bytes(utf8Key.begin(), utf8Key.end())));
  const Text url = "http://" + uploadHost_ + "/mkfile/" + std::to_string(fileSize) + "/fname/" +
                   encodedKey + "/key/" + encodedKey;
  Text body;
  for (const Text& ctx : ctxList) {
    if (!body.empty()) body += ",";
    body += ctx;
  }
  const Text headers = UploadHeaders(uploadHost_, "text/plain", body.size(), token);
  const Bytes bodyBytes(body.begin(), body.end());
  return Utf8BytesToAnsi(PostToService(url, headers, bodyBytes, status));
}

bool QiniuClient::UploadFile(const Text& filePath, const Text& key, Text& reply,
                             const ProgressCallback& progress) const {
  // A key that is not valid code page 936 (or holds a zero byte) would be
  // stored under a mangled or shortened name; such a key sends nothing.
  if (key.find('\0') != Text::npos || !AnsiToUtf8Checked(key)) return false;
  const std::optional<std::filesystem::path> path = NativePath(filePath);
  if (!path) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return false;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::int64_t fileSize = static_cast<std::int64_t>(file.tellg());
  file.seekg(0, std::ios::beg);
  if (fileSize < 0 || !file) return false;

  // One buffer serves every block, so memory stays near one block whatever the
  // file's size.
  Bytes block;
  block.reserve(static_cast<std::size_t>(std::min(fileSize, kBlockSize)));
  std::vector<Text> ctxList;
  Text token;
  std::int64_t offset = 0;
  do {
    const std::int64_t want = std::min(fileSize - offset, kBlockSize);
    block.resize(static_cast<std::size_t>(want));
    file.read(reinterpret_cast<char*>(block.data()), want);
    // A file that got shorter since it was measured is not sent in part.
    if (file.gcount() != want) return false;
    offset += want;
    if (offset == want) token = MakeUploadToken("");  // one token per file

    const Text blockReply = MakeBlock(want, token, block);
    JsonDocument document;
    if (!document.Parse(blockReply)) return false;
    const Text ctx = document.GetValue("ctx");
    if (ctx.empty()) {
      // The service refused the block; its reply says why.
      reply = blockReply;
      return false;
    }
    ctxList.push_back(ctx);
    if (progress) progress(Percent(offset, fileSize));
  } while (offset < fileSize);

  // A file that grew since it was measured would be stored cut short.
  if (file.peek() != std::ifstream::traits_type::eof()) return false;
  file.close();

  int status = 0;
  const Text fileReply = MakeFile(token, fileSize, key, ctxList, &status);
  if (fileReply.empty()) return false;
  reply = fileReply;
  return status == 200 && IsSuccessReply(fileReply);
}

}  // namespace tessellon
