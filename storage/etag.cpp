#include "storage/etag.h"

#include <algorithm>

#include "codec/base64.h"
#include "codec/sha1.h"
#include "engine/worker_pool.h"
#include "storage/qiniu_client.h"

namespace tessellon {

void EtagBuilder::AddBlock(const std::uint8_t* data, std::size_t size) {
  const Bytes digest = Sha1(data, size);
  digests_.insert(digests_.end(), digest.begin(), digest.end());
  ++blocks_;
}

void EtagBuilder::AddBlockDuring(const Bytes& block, const std::function<void()>& work) {
  Bytes digest;
  WorkerPool hashing;
  if (block.size() < kHashAlongsideBytes ||
      hashing.Start(1, [&](int, std::stop_token) { digest = Sha1(block); }) == 0) {
    AddBlock(block);
    work();
    return;
  }
  work();
  hashing.Wait();
  digests_.insert(digests_.end(), digest.begin(), digest.end());
  ++blocks_;
}

Text EtagOf(const Bytes& data) {
  EtagBuilder builder;
  std::size_t at = 0;
  do {
    const std::size_t size = std::min(data.size() - at, static_cast<std::size_t>(kBlockSize));
    builder.AddBlock(data.data() + at, size);
    at += size;
  } while (at < data.size());
  return builder.Finish();
}

Text EtagBuilder::Finish() const {
  Bytes tagged;
  if (blocks_ <= 1) {
    tagged.push_back(0x16);
    if (blocks_ == 0) {
      const Bytes empty = Sha1(Bytes());
      tagged.insert(tagged.end(), empty.begin(), empty.end());
    } else {
      tagged.insert(tagged.end(), digests_.begin(), digests_.end());
    }
  } else {
    tagged.push_back(0x96);
    const Bytes digest = Sha1(digests_);
    tagged.insert(tagged.end(), digest.begin(), digest.end());
  }
  return QiniuClient::UrlSafeBase64(Base64Encode(tagged));
}

}  // namespace tessellon
