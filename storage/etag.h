// The storage service's content hash of a file (its "etag"), built from the
// file's 4 MiB blocks as they are read, so that the file is read only once: a
// file of one block (4 MiB or less, the empty file included) has the URL-safe
// Base64 of the byte 0x16 followed by the SHA-1 of its data; a larger file has
// 0x96 followed by the SHA-1 of its blocks' SHA-1 digests, one after the other.
//
// A builder is a plain value used from one thread; copying it copies the
// digests so far.

#ifndef TESSELLON_STORAGE_ETAG_H_
#define TESSELLON_STORAGE_ETAG_H_

#include "codec/text.h"

namespace tessellon {

class EtagBuilder {
 public:
  EtagBuilder() = default;
  EtagBuilder(const EtagBuilder&) = default;
  EtagBuilder& operator=(const EtagBuilder&) = default;

  // Takes the next block of the file: kBlockSize bytes, or fewer for the last.
  void AddBlock(const Bytes& block);

  // The etag of the blocks taken so far (of the empty file when none was).
  Text Finish() const;

 private:
  int blocks_ = 0;
  Bytes digests_;  // the blocks' SHA-1 digests, 20 bytes each
};

// The etag of `data` whole.
Text EtagOf(const Bytes& data);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_ETAG_H_
