#include "app/pages/picture_digest.h"

#include "codec/sha1.h"

namespace tessellon {

std::string PictureSha1(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : Sha1(bytes)) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

PictureDigest::PictureDigest(const WorkingPicture& picture) : bytes_(picture.data) {
  auto hash = [this](int, std::stop_token) { hex_ = PictureSha1(bytes_.bytes()); };
  if (worker_.Start(1, hash) == 0) hash(0, {});
}

const std::string& PictureDigest::Hex() {
  worker_.Wait();
  return hex_;
}

}  // namespace tessellon
