// PictureBytes: the encoded bytes of the working picture, held once and shared.
//
// A picture may be a gigabyte, and it is handed on often: to the upload's job,
// to the picture box's decoder, to the smart cuts' worker, to the strip-by-
// strip view. Copying it each time froze the window for seconds, so copies of
// a PictureBytes share one buffer that nobody changes; the data is replaced
// whole (assigning new Bytes), never edited. A shared buffer may be read on
// any thread; each PictureBytes object belongs to one thread at a time.

#ifndef TESSELLON_APP_WORKSPACE_PICTURE_BYTES_H_
#define TESSELLON_APP_WORKSPACE_PICTURE_BYTES_H_

#include <cstddef>
#include <memory>
#include <utility>

#include "codec/text.h"

namespace tessellon {

class PictureBytes {
 public:
  PictureBytes() = default;
  // Takes `bytes` over (implicit, so that new data is assigned as Bytes).
  PictureBytes(Bytes bytes)  // NOLINT(google-explicit-constructor)
      : shared_(std::make_shared<const Bytes>(std::move(bytes))) {}

  // The bytes; empty when none were given.
  const Bytes& bytes() const { return shared_ ? *shared_ : Empty(); }
  operator const Bytes&() const { return bytes(); }  // NOLINT(google-explicit-constructor)
  // The buffer itself, for work that outlives this object on another thread;
  // never null.
  std::shared_ptr<const Bytes> shared() const {
    return shared_ ? shared_ : std::make_shared<const Bytes>();
  }

  bool empty() const { return bytes().empty(); }
  std::size_t size() const { return bytes().size(); }

  friend bool operator==(const PictureBytes& a, const Bytes& b) { return a.bytes() == b; }
  friend bool operator==(const PictureBytes& a, const PictureBytes& b) {
    return a.bytes() == b.bytes();
  }

 private:
  static const Bytes& Empty() {
    static const Bytes empty;
    return empty;
  }

  std::shared_ptr<const Bytes> shared_;
};

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_PICTURE_BYTES_H_
