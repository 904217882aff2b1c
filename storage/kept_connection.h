// KeptConnection: the HTTP connection a storage client keeps open between its
// requests, so that the requests of one upload (mkblk, mkfile) and those
// of the next one travel over one connection instead of opening one each.
//
// It belongs to one QiniuClient and follows the client's thread contract: one
// thread at a time. Copies share nothing: a copy (or an assignment) starts
// with no connection of its own, and opens one at its first request, so that
// each thread that works on its own copy of a client has its own connection.
// A connection the server closed, or one that failed, is replaced by a new
// one at the next request (libcurl drops a connection that failed).

#ifndef TESSELLON_STORAGE_KEPT_CONNECTION_H_
#define TESSELLON_STORAGE_KEPT_CONNECTION_H_

#include <memory>

#include "http/request_object.h"

namespace tessellon {

class KeptConnection {
 public:
  KeptConnection() = default;
  // A copy keeps nothing of the original: it opens its own connection.
  KeptConnection(const KeptConnection&) {}
  // The connection kept so far stays: it serves whatever host comes next.
  KeptConnection& operator=(const KeptConnection&) { return *this; }
  KeptConnection(KeptConnection&&) noexcept = default;
  KeptConnection& operator=(KeptConnection&&) noexcept = default;
  ~KeptConnection() = default;

  // The request object to send the next request with, made at the first call;
  // null when it cannot be made (the request then goes out on a connection of
  // its own, as WebRequest does without an object).
  HttpRequestObject* object() const;

 private:
  mutable std::unique_ptr<HttpRequestObject> object_;
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_KEPT_CONNECTION_H_
