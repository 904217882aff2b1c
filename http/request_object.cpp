#include "http/request_object.h"

#include "http/request_object_state.h"

namespace tessellon {
namespace {

// libcurl's global set-up must run once before the first handle, and not from two
// threads at the same time; a function-local static gives both.
bool GlobalInit() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

}  // namespace

HttpRequestObject::HttpRequestObject() : state_(std::make_unique<RequestObjectState>()) {
  if (GlobalInit()) state_->handle = curl_easy_init();
}

HttpRequestObject::~HttpRequestObject() {
  if (state_ && state_->handle) curl_easy_cleanup(state_->handle);
}

HttpRequestObject::HttpRequestObject(HttpRequestObject&&) noexcept = default;

HttpRequestObject& HttpRequestObject::operator=(HttpRequestObject&& other) noexcept {
  if (this != &other) {
    if (state_ && state_->handle) curl_easy_cleanup(state_->handle);
    state_ = std::move(other.state_);
  }
  return *this;
}

bool HttpRequestObject::valid() const { return state_ && state_->handle != nullptr; }

RequestObjectState* StateOf(const HttpRequestObject& object) { return object.state_.get(); }

}  // namespace tessellon
