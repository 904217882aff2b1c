// Form upload: a whole file in one multipart/form-data POST, built from fixed
// templates with named placeholders.

#include <string>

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
    "Content-Type: multipart/form-data\r\n\r\n";
constexpr char kMultipartTail[] = "\r\n--<boundary>--";
constexpr char kFormHeaders[] =
    "Host:<host>\r\nContent-Type:multipart/form-data; boundary=<boundary>\r\n"
    "Content-Length: <multipartContentLength>";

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

}  // namespace

ServiceResult QiniuClient::FormUploadResult(const Text& token, const Text& key,
                                            const Bytes& data) const {
  const ServiceAddress address = AddressOfHost(uploadHost_);
  const Text url = address.baseUrl + "/";
  const Text boundary = RandomLetters(10);
  const Text utf8Key = Utf8Form(key);

  Text head = Fill(kMultipartHead, "<filename>", utf8Key);
  head = Fill(head, "<key>", utf8Key);
  head = Fill(head, "<token>", token);
  head = Fill(head, "<boundary>", boundary);
  const Text tail = Fill(kMultipartTail, "<boundary>", boundary);

  Bytes body;
  body.reserve(head.size() + data.size() + tail.size());
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), data.begin(), data.end());
  body.insert(body.end(), tail.begin(), tail.end());

  Text headers = Fill(kFormHeaders, "<boundary>", boundary);
  headers = Fill(headers, "<host>", address.host);
  headers = Fill(headers, "<multipartContentLength>", std::to_string(body.size()));
  ServiceResult result = PostToService(connection_, url, headers, body, ReplyForm::kFromUtf8,
                                       nullptr, keptConnection());
  result.done = result.status == 200;
  // A form upload whose answer was lost, or that was cut off by a stop, may
  // have stored the file.
  if (OutcomeUnclear(result)) SettleUnclearUpload(*this, key, EtagOf(data), result);
  return result;
}

}  // namespace tessellon
