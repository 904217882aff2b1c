// How a service host, as the user or the settings write it, becomes the start
// of a request URL and the Host header's value. A host is reached over HTTPS
// unless it is written with "http://" in front (a local emulator); "https://"
// may be written too. Plain functions; callable from any thread.

#ifndef TESSELLON_STORAGE_SERVICE_ADDRESS_H_
#define TESSELLON_STORAGE_SERVICE_ADDRESS_H_

#include "codec/text.h"

namespace tessellon {

struct ServiceAddress {
  Text baseUrl;  // "https://" or "http://" and the host; no trailing "/"
  Text host;     // the host (and port) alone: the Host header's value
};

// The address of `hostText`: "http://H" gives plain HTTP to H, "https://H" and a
// bare "H" give HTTPS to H (the scheme's letters in any case). Trailing "/" after
// H are dropped; nothing else is changed or checked (a malformed host fails
// when the request is sent).
ServiceAddress AddressOfHost(const Text& hostText);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_SERVICE_ADDRESS_H_
