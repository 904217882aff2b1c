// What a page records of its picture that takes work to find (PictureMarks):
// the SHA-1 of its bytes (40 lowercase hex digits) and the thumbnail of its
// first object (page_thumbnail.h). PictureDigest finds them on a worker of its
// own while the caller goes on: a publish starts it before its uploads, so
// that recording the page once they have ended costs the job neither the
// hashing (a 20 MB picture takes the codec's SHA-1 about 15 ms) nor the
// decoding of the first strip's rows.
//
// Owned and used by one thread; the worker reads its own copy of the bytes
// (PictureBytes share them) and of the first object's place.

#ifndef TESSELLON_APP_PAGES_PICTURE_DIGEST_H_
#define TESSELLON_APP_PAGES_PICTURE_DIGEST_H_

#include <string>

#include "app/publish/publish_plan.h"
#include "app/workspace/picture_bytes.h"
#include "app/workspace/working_picture.h"
#include "engine/worker_pool.h"

namespace tessellon {

struct PictureMarks {
  std::string sha1;  // of the picture's bytes, 40 lowercase hex digits
  Bytes thumbnail;   // PNG; empty when the picture does not decode or nothing is planned
};

// The digest of `bytes`, on the calling thread.
std::string PictureSha1(const Bytes& bytes);

// The marks of `picture` published by `plan`, on the calling thread.
PictureMarks MarksOfPicture(const WorkingPicture& picture, const PublishPlan& plan);

class PictureDigest {
 public:
  // Starts finding the marks of `picture` published by `plan` (on the calling
  // thread, when no worker can be had).
  PictureDigest(const WorkingPicture& picture, const PublishPlan& plan);
  PictureDigest(const PictureDigest&) = delete;
  PictureDigest& operator=(const PictureDigest&) = delete;
  // Waits for the worker.
  ~PictureDigest() = default;

  // Waits for the marks and returns them.
  const PictureMarks& Marks();

 private:
  PictureBytes bytes_;
  std::optional<StripRect> first_;
  PictureMarks marks_;
  WorkerPool worker_;  // last: it ends, and stops reading, before the rest goes
};

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PICTURE_DIGEST_H_
