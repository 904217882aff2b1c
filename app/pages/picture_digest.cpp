#include "app/pages/picture_digest.h"

#include "app/pages/page_thumbnail.h"
#include "codec/sha1.h"

namespace tessellon {
namespace {

std::optional<StripRect> FirstObject(const PublishPlan& plan) {
  if (plan.items.empty()) return std::nullopt;
  return plan.items.front().source;
}

PictureMarks FindMarks(const Bytes& bytes, const std::optional<StripRect>& first) {
  PictureMarks marks;
  marks.sha1 = PictureSha1(bytes);
  if (first) marks.thumbnail = PageThumbnail(bytes, *first);
  return marks;
}

}  // namespace

std::string PictureSha1(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : Sha1(bytes)) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

PictureMarks MarksOfPicture(const WorkingPicture& picture, const PublishPlan& plan) {
  return FindMarks(picture.data.bytes(), FirstObject(plan));
}

PictureDigest::PictureDigest(const WorkingPicture& picture, const PublishPlan& plan)
    : bytes_(picture.data), first_(FirstObject(plan)) {
  auto find = [this](int, std::stop_token) { marks_ = FindMarks(bytes_.bytes(), first_); };
  if (worker_.Start(1, find) == 0) find(0, {});
}

const PictureMarks& PictureDigest::Marks() {
  worker_.Wait();
  return marks_;
}

}  // namespace tessellon
