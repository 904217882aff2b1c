#include "storage/service_request.h"

#include "codec/encoding.h"
#include "http/web_request.h"

namespace tessellon {

Bytes PostToService(const Text& url, const Text& headers, std::span<const std::uint8_t> body,
                    int* status) {
  WebRequestParams params;
  params.url = url;
  params.method = kHttpPost;
  params.headers = headers;
  params.bodyBytes = body;
  Bytes reply = WebRequest(params);
  if (status != nullptr) *status = params.status;
  return reply;
}

Text Utf8Form(const Text& text) {
  Bytes utf8 = AnsiToUtf8Bytes(text);
  if (!utf8.empty() && utf8.back() == 0) utf8.pop_back();
  return BytesAsText(utf8);
}

Text BytesAsText(const Bytes& bytes) { return Text(bytes.begin(), bytes.end()); }

}  // namespace tessellon
