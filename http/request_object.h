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

  // Details of the underlying client; used only inside the http module.
  struct State;
  State* state() const { return state_.get(); }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tessellon

#endif  // TESSELLON_HTTP_REQUEST_OBJECT_H_
