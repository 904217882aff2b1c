// Form upload: a whole file in one multipart/form-data POST, built from fixed
// templates with named placeholders; and the choice, for bytes in memory,
// between it and the resumable interface.

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "storage/etag.h"
#include "storage/qiniu_client.h"
#include "storage/random_letters.h"
#include "storage/service_address.h"
#include "storage/service_request.h"
#include "storage/upload_settling.h"

namespace tessellon {
namespace {

// The first Content-Disposition line has seven blanks after its colon; the
// service accepts it, and the layout is kept byte for byte.
constexpr char kMultipartHead[] =
    "--<boundary>\r\nContent-Disposition:       form-data; name=\"key\"\r\n\r\n<key>\r\n"
    "--<boundary>\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n<token>\r\n"
    "--<boundary>\r\nContent-Disposition: form-data; name=\"file\"; filename=\"<filename>\"\r\n"
    "Content-Type: <fileType>\r\n\r\n";
constexpr char kMultipartTail[] = "\r\n--<boundary>--";
constexpr char kFormHeaders[] =
    "Host:<host>\r\nContent-Type:multipart/form-data; boundary=<boundary>\r\n"
    "Content-Length: <multipartContentLength>";

// The file part's type in FormUploadResult's layout, which stays as it was.
constexpr char kFixedFileType[] = "multipart/form-data";
// The file part's type when none is declared: what the service's SDKs send.
constexpr char kDefaultFileType[] = "application/octet-stream";

// Every `placeholder` in `text` replaced by `value`, byte by byte: the head
// holds UTF-8 once the key is in, so a code page 936 walk could misread it.
Text Fill(const Text& text, const Text& placeholder, const Text& value) {
  Text result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(placeholder, from)) != Text::npos;) {
    result.append(text, from, at - from);
    result += value;
    from = at + placeholder.size();
  }
  result.append(text, from, Text::npos);
  return result;
}

// True when `mimeType` can be the file part's Content-Type as it is: printable
// ASCII only, so that it can neither end the header line nor be read another
// way by the service.
bool FitsPartHeader(const Text& mimeType) {
  return !mimeType.empty() && std::all_of(mimeType.begin(), mimeType.end(),
                                          [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The key as a filename in the file part's header: '"', CR and LF
// percent-encoded, as the service's SDKs write it, so that it cannot end the
// quoted name or the line.
Text QuotableFilename(const Text& utf8Key) {
  Text name;
  for (char c : utf8Key) {
    if (c == '"') {
      name += "%22";
    } else if (c == '\r') {
      name += "%0D";
    } else if (c == '\n') {
      name += "%0A";
    } else {
      name += c;
    }
  }
  return name;
}

// One form upload request, as composed: its body is the head, the file's bytes
// (the caller's, not copied) and the tail, sent one after another.
struct FormRequest {
  Text url;
  Text headers;
  Text head;
  std::span<const std::uint8_t> data;
  Text tail;
  std::size_t dataAt = 0;  // where the file's bytes begin in the body

  // The body's pieces; they point into this request, which must outlive them.
  std::array<std::span<const std::uint8_t>, 3> Body() const {
    return {AsBytes(head), data, AsBytes(tail)};
  }

 private:
  static std::span<const std::uint8_t> AsBytes(const Text& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
};

// The request that stores `data` under `utf8Key` with `token`; its file part
// is named `filename` and typed `fileType`.
FormRequest ComposeForm(const Text& uploadHost, const Text& token, const Text& utf8Key,
                        const Text& filename, const Text& fileType, const Bytes& data) {
  const ServiceAddress address = AddressOfHost(uploadHost);
  const Text boundary = RandomLetters(10);

  Text head = Fill(kMultipartHead, "<filename>", filename);
  head = Fill(head, "<key>", utf8Key);
  head = Fill(head, "<token>", token);
  head = Fill(head, "<fileType>", fileType);
  head = Fill(head, "<boundary>", boundary);
  Text tail = Fill(kMultipartTail, "<boundary>", boundary);

  FormRequest request;
  request.url = address.baseUrl + "/";
  request.head = std::move(head);
  request.data = data;
  request.tail = std::move(tail);
  request.dataAt = request.head.size();

  request.headers = Fill(kFormHeaders, "<boundary>", boundary);
  request.headers = Fill(request.headers, "<host>", address.host);
  request.headers =
      Fill(request.headers, "<multipartContentLength>",
           std::to_string(request.head.size() + request.data.size() + request.tail.size()));
  return request;
}

// Tells `progress` the percentage of the file's bytes gone out, rounded down,
// each time it grows: a request sent again, or sent once more under another
// token, does not move it back.
class SentPercent {
 public:
  SentPercent(const ProgressCallback& progress, std::int64_t dataSize)
      : progress_(progress), dataSize_(dataSize) {}

  // The callback for one request whose file's bytes begin at `dataAt`.
  SentCallback ForBody(std::size_t dataAt) {
    if (!progress_) return nullptr;
    return [this, dataAt](std::int64_t sent, std::int64_t) {
      const std::int64_t ofData =
          std::clamp<std::int64_t>(sent - static_cast<std::int64_t>(dataAt), 0, dataSize_);
      Tell(dataSize_ <= 0 ? 0 : static_cast<int>(ofData * 100 / dataSize_));
    };
  }

  void Tell(int percent) {
    if (!progress_ || percent <= told_) return;
    told_ = percent;
    progress_(percent);
  }

 private:
  const ProgressCallback& progress_;
  const std::int64_t dataSize_;
  int told_ = -1;
};

ServiceResult UnusableKey() {
  ServiceResult result;
  result.stopped = ClientStop::kUnusableKey;
  return result;
}

}  // namespace

ServiceResult QiniuClient::FormUploadResult(const Text& token, const Text& key,
                                            const Bytes& data) const {
  const Text utf8Key = Utf8Form(key);
  const FormRequest request =
      ComposeForm(uploadHost_, token, utf8Key, utf8Key, kFixedFileType, data);
  const auto body = request.Body();
  ServiceResult result = PostPiecesToService(connection_, request.url, request.headers, body,
                                             ReplyForm::kFromUtf8, nullptr, keptConnection());
  result.done = result.status == 200;
  // A form upload whose answer was lost, or that was cut off by a stop, may
  // have stored the file.
  if (OutcomeUnclear(result)) SettleUnclearUpload(*this, key, EtagOf(data), result);
  return result;
}

ServiceResult QiniuClient::FormUploadBytesResult(const Bytes& data, const Text& key,
                                                 const ProgressCallback& progress,
                                                 ExistingKey existing, const Text& mimeType) const {
  if (!UsableKey(key)) return UnusableKey();
  const Text utf8Key = Utf8Form(key);
  const Text filename = QuotableFilename(utf8Key);
  const Text fileType = FitsPartHeader(mimeType) ? mimeType : Text(kDefaultFileType);
  SentPercent told(progress, static_cast<std::int64_t>(data.size()));

  // One form under `token`, its outcome settled when unclear: the service may
  // have stored the bytes although no answer (or a garbled one) said so. A
  // stop that came before it sends nothing, so there is nothing to settle.
  auto send = [&](const Text& token) {
    const FormRequest request = ComposeForm(uploadHost_, token, utf8Key, filename, fileType, data);
    const auto body = request.Body();
    const bool stoppedBefore = connection_.Cancelled();
    ReplyMembers members;
    ServiceResult result = PostPiecesToService(
        connection_, request.url, request.headers, body, ReplyForm::kFromUtf8, &members,
        keptConnection(), RequiredReply::kJsonObject, told.ForBody(request.dataAt));
    result.done = result.status == 200 && members.isObject && !members.hasError;
    // The etag is worked out only when the stat is asked.
    if (!stoppedBefore && OutcomeUnclear(result)) {
      SettleUnclearUpload(*this, key, EtagOf(data), result);
    }
    return result;
  };

  // Insert-only whatever the job allows, as in the resumable upload: a
  // replacement goes through a token scoped to the key, so that `replaced`
  // tells when older content was replaced.
  ServiceResult result =
      send(MakeUploadToken("", connection_.Now() + kTokenLifetime, ExistingKey::kKeep));
  if (result.status == 614 && existing == ExistingKey::kReplace && !connection_.Cancelled()) {
    // The key holds other content. A form carries its bytes with it, so they
    // go out once more, under a token that may overwrite the key.
    result = send(MakeUploadToken(key));
    result.replaced = result.done;
  }
  if (result.done) told.Tell(data.empty() ? 0 : 100);
  return result;
}

ServiceResult QiniuClient::StoreBytesResult(const Bytes& data, const Text& key,
                                            const ProgressCallback& progress, ExistingKey existing,
                                            const Text& mimeType) const {
  const bool oneRequest = static_cast<std::int64_t>(data.size()) <= kFormUploadLimit &&
                          (mimeType.empty() || FitsPartHeader(mimeType));
  return oneRequest ? FormUploadBytesResult(data, key, progress, existing, mimeType)
                    : UploadBytesResult(data, key, progress, existing, mimeType);
}

}  // namespace tessellon
