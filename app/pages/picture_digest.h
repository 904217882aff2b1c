// The SHA-1 of a picture's bytes, as a page records it (40 lowercase hex
// digits), computed on a worker of its own while the caller goes on: a publish
// starts it before its uploads, so that recording the page once they have
// ended costs the job no hashing (a 20 MB picture takes the codec's SHA-1
// about 0.2 s).
//
// Owned and used by one thread; the worker reads its own copy of the bytes
// (PictureBytes share them).

#ifndef TESSELLON_APP_PAGES_PICTURE_DIGEST_H_
#define TESSELLON_APP_PAGES_PICTURE_DIGEST_H_

#include <string>

#include "app/workspace/picture_bytes.h"
#include "app/workspace/working_picture.h"
#include "engine/worker_pool.h"

namespace tessellon {

// The digest of `bytes`, on the calling thread.
std::string PictureSha1(const Bytes& bytes);

class PictureDigest {
 public:
  // Starts hashing `picture`'s bytes (on the calling thread, when no worker
  // can be had).
  explicit PictureDigest(const WorkingPicture& picture);
  PictureDigest(const PictureDigest&) = delete;
  PictureDigest& operator=(const PictureDigest&) = delete;
  // Waits for the worker.
  ~PictureDigest() = default;

  // Waits for the digest and returns it.
  const std::string& Hex();

 private:
  PictureBytes bytes_;
  std::string hex_;
  WorkerPool worker_;  // last: it ends, and stops reading, before the rest goes
};

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PICTURE_DIGEST_H_
