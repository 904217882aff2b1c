// The storage service's content hash of a file (its "etag"), built from the
// file's 4 MiB blocks as they are read, so that the file is read only once: a
// file of one block (4 MiB or less, the empty file included) has the URL-safe
// Base64 of the byte 0x16 followed by the SHA-1 of its data; a larger file has
// 0x96 followed by the SHA-1 of its blocks' SHA-1 digests, one after the other.
//
// An upload hashes each block while the block is on its way (AddBlockDuring),
// so that the hash costs the upload no time between blocks.
//
// A builder is a plain value used from one thread; copying it copies the
// digests so far.

#ifndef TESSELLON_STORAGE_ETAG_H_
#define TESSELLON_STORAGE_ETAG_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "codec/text.h"

namespace tessellon {

class EtagBuilder {
 public:
  EtagBuilder() = default;
  EtagBuilder(const EtagBuilder&) = default;
  EtagBuilder& operator=(const EtagBuilder&) = default;

  // Takes the next block of the file: kBlockSize bytes, or fewer for the last.
  // The bytes are read in place.
  void AddBlock(const Bytes& block) { AddBlock(block.data(), block.size()); }
  void AddBlock(const std::uint8_t* data, std::size_t size);

  // Takes the next block as AddBlock does, hashing it on a worker thread while
  // `work` runs on this one, and returns once both have ended. `work` may read
  // `block` but must not change it. A block of less than kHashAlongsideBytes,
  // or one for which no thread can be had, is hashed on this thread before
  // `work` runs.
  void AddBlockDuring(const Bytes& block, const std::function<void()>& work);

  // Below this size a block's hash takes about what starting a thread does.
  static constexpr std::size_t kHashAlongsideBytes = 64 * 1024;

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
