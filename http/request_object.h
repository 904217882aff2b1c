// A reusable HTTP request object. A caller that sends several requests to the
// same host can keep one of these and pass it to each WebRequest call: the open
// connection is kept for the next request, and the timeouts last set on it stay
// when a call asks to keep them.
//
// One object serves one thread at a time. It cannot be copied; it can be moved.

#ifndef TESSELLON_HTTP_REQUEST_OBJECT_H_
#define TESSELLON_HTTP_REQUEST_OBJECT_H_

#include <memory>

namespace tessellon {

// The libcurl handle and timeouts behind an object; defined and used only inside
// the http module.
struct RequestObjectState;

class HttpRequestObject {
 public:
  // Creates the object. valid() tells whether the underlying client could be
  // created; WebRequest with an invalid object sends nothing and returns empty.
  HttpRequestObject();
  ~HttpRequestObject();

  HttpRequestObject(const HttpRequestObject&) = delete;
  HttpRequestObject& operator=(const HttpRequestObject&) = delete;
  HttpRequestObject(HttpRequestObject&&) noexcept;
  HttpRequestObject& operator=(HttpRequestObject&&) noexcept;

  bool valid() const;

 private:
  friend RequestObjectState* StateOf(const HttpRequestObject& object);

  std::unique_ptr<RequestObjectState> state_;
};

}  // namespace tessellon

#endif  // TESSELLON_HTTP_REQUEST_OBJECT_H_
