#include "storage/kept_connection.h"

#include <new>

namespace tessellon {

HttpRequestObject* KeptConnection::object() const {
  if (!object_) {
    object_.reset(new (std::nothrow) HttpRequestObject());
    if (object_ && !object_->valid()) object_.reset();
  }
  return object_.get();
}

}  // namespace tessellon
