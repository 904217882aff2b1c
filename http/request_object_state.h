// The inside of an HttpRequestObject: the libcurl easy handle and the timeouts
// the object currently has. Internal to the http module.

#ifndef TESSELLON_HTTP_REQUEST_OBJECT_STATE_H_
#define TESSELLON_HTTP_REQUEST_OBJECT_STATE_H_

#include <curl/curl.h>

#include "http/request_object.h"

namespace tessellon {

struct RequestObjectState {
  CURL* handle = nullptr;
  // Timeouts of each phase in milliseconds; 0 waits without limit. A fresh object
  // has those of a fresh platform request object: no limit on name resolution,
  // 60 s to connect, 30 s for sending and for receiving.
  long resolveMs = 0;
  long connectMs = 60000;
  long sendMs = 30000;
  long receiveMs = 30000;
};

// The inside of `object` (nullptr for a moved-from object).
RequestObjectState* StateOf(const HttpRequestObject& object);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_REQUEST_OBJECT_STATE_H_
