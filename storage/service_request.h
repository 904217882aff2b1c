// The one way the storage client talks to the service: a POST through
// WebRequest with a composed header block, and the UTF-8 form of keys and names
// the service wants. Internal to the storage module.

#ifndef TESSELLON_STORAGE_SERVICE_REQUEST_H_
#define TESSELLON_STORAGE_SERVICE_REQUEST_H_

#include <cstdint>
#include <span>

#include "codec/text.h"

namespace tessellon {

// POSTs `body` to `url` with the header lines `headers` (joined by CR LF) and
// returns the response body, empty when the exchange failed. Every other
// parameter of WebRequest is left out: 15-second timeouts, redirects followed,
// default headers completed, names capitalised. Sets `*status` when given.
Bytes PostToService(const Text& url, const Text& headers, std::span<const std::uint8_t> body,
                    int* status);

// The UTF-8 bytes of `text` as a Text (without a terminating zero).
Text Utf8Form(const Text& text);

// `bytes` as a Text, unconverted.
Text BytesAsText(const Bytes& bytes);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_SERVICE_REQUEST_H_
