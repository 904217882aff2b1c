// Resumable upload: mkblk and mkfile, and the driver that sends a local
// file through them block by block.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "codec/encoding.h"
#include "storage/etag.h"
#include "storage/qiniu_client.h"
#include "storage/service_address.h"
#include "storage/service_request.h"
#include "storage/upload_settling.h"

namespace tessellon {
namespace {

// The header block of an upload request, built from its fixed literals: no blank
// after a colon except the one inside "UpToken ".
Text UploadHeaders(const Text& host, const char* contentType, std::size_t contentLength,
                   const Text& token) {
  return "Host:" + host + "\r\nContent-Type:" + contentType +
         "\r\nContent-Length:" + std::to_string(contentLength) + "\r\nAuthorization:UpToken " +
         token;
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
  return static_cast<int>(
      std::lround(static_cast<double>(sent) / static_cast<double>(total) * 100.0));
}

// Sends one mkblk request to `path` and judges it: done when the
// service answered 200 with a block context, which `ctx` receives.
ServiceResult PostBlockRequest(const QiniuClient& client, const Text& path, const Text& token,
                               const Bytes& data, Text* ctx) {
  const ServiceAddress address = AddressOfHost(client.uploadHost());
  const Text headers = UploadHeaders(address.host, "application/octet-stream", data.size(), token);
  ReplyMembers members;
  ServiceResult result =
      PostToService(client.connection(), address.baseUrl + path, headers, data, ReplyForm::kAsSent,
                    &members, client.keptConnection(), RequiredReply::kCtx);
  result.done = result.status == 200 && !members.ctx.empty();
  if (ctx != nullptr) *ctx = members.ctx;
  return result;
}

// The upload token of one file, made afresh whenever less than kTokenRenewal
// seconds of it remain, so that an upload that outlasts a token still ends.
class UploadToken {
 public:
  explicit UploadToken(const QiniuClient& client) : client_(client) {}

  // A token with at least kTokenRenewal seconds left by the connection's clock.
  const Text& Current() {
    const std::int64_t now = client_.connection().Now();
    if (token_.empty() || deadline_ - now < kTokenRenewal) {
      deadline_ = now + kTokenLifetime;
      // Insert-only whatever the job allows: a replacement goes through a
      // token scoped to the key (SendBlocks), so that `replaced` tells when
      // older content was replaced.
      token_ = client_.MakeUploadToken("", deadline_, ExistingKey::kKeep);
    }
    return token_;
  }

 private:
  const QiniuClient& client_;
  Text token_;
  std::int64_t deadline_ = 0;
};

ServiceResult Stopped(ClientStop why) {
  ServiceResult result;
  result.stopped = why;
  return result;
}

// Where the blocks of an upload come from: a local file read one block at a
// time, or bytes in memory.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // The file's size in bytes.
  virtual std::int64_t Size() const = 0;
  // Fills `block` with the `want` bytes that follow; false when the file no
  // longer has them.
  virtual bool Read(Bytes& block, std::int64_t want) = 0;
  // True when nothing follows the bytes read (a file that grew has more).
  virtual bool AtEnd() = 0;
};

class FileBlocks : public BlockSource {
 public:
  // Opens `filePath`; `why` is set when it cannot be used.
  FileBlocks(const Text& filePath, ClientStop& why) {
    const std::optional<std::filesystem::path> path = NativePath(filePath);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
      why = ClientStop::kUnreadableFile;
      return;
    }
    file_.open(*path, std::ios::binary);
    if (!file_) {
      why = ClientStop::kUnreadableFile;
      return;
    }
    file_.seekg(0, std::ios::end);
    size_ = static_cast<std::int64_t>(file_.tellg());
    file_.seekg(0, std::ios::beg);
    if (size_ < 0 || !file_) why = ClientStop::kUnreadableFile;
  }
  std::int64_t Size() const override { return size_; }
  bool Read(Bytes& block, std::int64_t want) override {
    block.resize(static_cast<std::size_t>(want));
    file_.read(reinterpret_cast<char*>(block.data()), want);
    return file_.gcount() == want;
  }
  bool AtEnd() override { return file_.peek() == std::ifstream::traits_type::eof(); }

 private:
  std::ifstream file_;
  std::int64_t size_ = 0;
};

class MemoryBlocks : public BlockSource {
 public:
  explicit MemoryBlocks(const Bytes& data) : data_(data) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  bool Read(Bytes& block, std::int64_t want) override {
    const auto from = data_.begin() + static_cast<std::ptrdiff_t>(offset_);
    block.assign(from, from + static_cast<std::ptrdiff_t>(want));
    offset_ += static_cast<std::size_t>(want);
    return true;
  }
  bool AtEnd() override { return offset_ == data_.size(); }

 private:
  const Bytes& data_;
  std::size_t offset_ = 0;
};

// The resumable upload behind UploadFile, UploadFileResult and
// UploadBytesResult. `answered` tells whether the result's reply is the
// service's answer that ended the upload in UploadFile's sense: a JSON reply
// to a block, or any non-empty reply to mkfile.
ServiceResult SendBlocks(const QiniuClient& client, BlockSource& source, const Text& key,
                         const ProgressCallback& progress, ExistingKey existing,
                         const Text& mimeType, bool& answered,
                         const QiniuClient::JoinGate& beforeJoin = nullptr) {
  answered = false;
  const std::int64_t fileSize = source.Size();
  // One buffer serves every block, so memory stays near one block whatever the
  // file's size.
  Bytes block;
  block.reserve(static_cast<std::size_t>(std::min(fileSize, kBlockSize)));
  std::vector<Text> ctxList;
  UploadToken token(client);
  EtagBuilder etag;
  std::int64_t offset = 0;
  do {
    const std::int64_t want = std::min(fileSize - offset, kBlockSize);
    // A file that got shorter since it was measured is not sent in part.
    if (!source.Read(block, want)) return Stopped(ClientStop::kFileChanged);
    offset += want;

    // The block is hashed for the etag while it is on its way, not before.
    Text ctx;
    ServiceResult result;
    etag.AddBlockDuring(block, [&] {
      result =
          PostBlockRequest(client, "/mkblk/" + std::to_string(want), token.Current(), block, &ctx);
    });
    if (ctx.empty()) {
      // The service did not accept the block; a JSON reply says why.
      answered = result.replyIsJson;
      result.done = false;
      return result;
    }
    ctxList.push_back(ctx);
    if (progress) progress(Percent(offset, fileSize));
  } while (offset < fileSize);

  // A file that grew since it was measured would be stored cut short.
  if (!source.AtEnd()) return Stopped(ClientStop::kFileChanged);

  const Text fileEtag = etag.Finish();
  if (beforeJoin && !beforeJoin()) return Stopped(ClientStop::kNotJoined);
  ServiceResult result = client.MakeFileResult(token.Current(), fileSize, key, ctxList, mimeType);
  // A try whose answer was lost may have stored the file (a retry is then
  // told 614, or that the blocks were used); so may a try whose answer could
  // not be read or was cut off by a stop. The object's hash tells.
  SettleUnclearUpload(client, key, fileEtag, result);
  if (result.status == 614 && existing == ExistingKey::kReplace &&
      !client.connection().Cancelled()) {
    // The key holds other content. The blocks sent stay usable: joined again
    // under a token scoped to the key, they replace it.
    result = client.MakeFileResult(client.MakeUploadToken(key), fileSize, key, ctxList, mimeType);
    SettleUnclearUpload(client, key, fileEtag, result);
    result.replaced = result.done;
  }
  answered = !result.reply.empty();
  return result;
}

// A local file through SendBlocks; the key is checked before the file.
ServiceResult SendFile(const QiniuClient& client, const Text& filePath, const Text& key,
                       const ProgressCallback& progress, ExistingKey existing, const Text& mimeType,
                       bool& answered) {
  answered = false;
  if (!UsableKey(key)) return Stopped(ClientStop::kUnusableKey);
  ClientStop why = ClientStop::kNone;
  FileBlocks source(filePath, why);
  if (why != ClientStop::kNone) return Stopped(why);
  return SendBlocks(client, source, key, progress, existing, mimeType, answered);
}

}  // namespace

ServiceResult QiniuClient::MakeBlockResult(std::int64_t blockSize, const Text& token,
                                           const Bytes& data) const {
  return PostBlockRequest(*this, "/mkblk/" + std::to_string(blockSize), token, data, nullptr);
}

ServiceResult QiniuClient::MakeFileResult(const Text& token, std::int64_t fileSize, const Text& key,
                                          const std::vector<Text>& ctxList,
                                          const Text& mimeType) const {
  const Text encodedKey = UrlSafeBase64Of(Utf8Form(key));
  const ServiceAddress address = AddressOfHost(uploadHost_);
  const Text url = address.baseUrl + "/mkfile/" + std::to_string(fileSize) + "/fname/" +
                   encodedKey + "/key/" + encodedKey +
                   (mimeType.empty() ? Text() : "/mimeType/" + UrlSafeBase64Of(mimeType));
  Text body;
  for (const Text& ctx : ctxList) {
    if (!body.empty()) body += ",";
    body += ctx;
  }
  const Text headers = UploadHeaders(address.host, "text/plain", body.size(), token);
  const Bytes bodyBytes(body.begin(), body.end());
  ReplyMembers members;
  ServiceResult result = PostToService(connection_, url, headers, bodyBytes, ReplyForm::kFromUtf8,
                                       &members, keptConnection(), RequiredReply::kJsonObject);
  result.done = result.status == 200 && members.isObject && !members.hasError;
  return result;
}

ServiceResult QiniuClient::UploadFileResult(const Text& filePath, const Text& key,
                                            const ProgressCallback& progress, ExistingKey existing,
                                            const Text& mimeType) const {
  bool answered = false;
  return SendFile(*this, filePath, key, progress, existing, mimeType, answered);
}

ServiceResult QiniuClient::UploadBytesResult(const Bytes& data, const Text& key,
                                             const ProgressCallback& progress, ExistingKey existing,
                                             const Text& mimeType,
                                             const JoinGate& beforeJoin) const {
  if (!UsableKey(key)) return Stopped(ClientStop::kUnusableKey);
  MemoryBlocks source(data);
  bool answered = false;
  return SendBlocks(*this, source, key, progress, existing, mimeType, answered, beforeJoin);
}

bool QiniuClient::UploadFile(const Text& filePath, const Text& key, Text& reply,
                             const ProgressCallback& progress) const {
  bool answered = false;
  const ServiceResult result =
      SendFile(*this, filePath, key, progress, ExistingKey::kKeep, Text(), answered);
  if (answered) reply = result.reply;
  return result.done;
}

}  // namespace tessellon
