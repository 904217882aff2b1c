/*
 * Turns a kept PageRecord back into what the window and a cut preview need: the choices, the
 * picture file checked by SHA-1 against the record, and a plan rebuilt from the recorded objects.
 * Names the library holds are read with the FromName parsers, falling back to the defaults when
 * unknown.
 */
#include "app/pages/page_again.h"

#include "app/pages/picture_digest.h"
#include "app/workspace/drop_command.h"
#include "codec/encoding.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tessellon {

KeptPageChoices ChoicesOfPage(const PageRecord& page) {
  const PageOptions& o = page.options;
  KeptPageChoices choices;
  // A whole-picture page shows "1" in the count field whatever sliceCount was recorded.
  choices.sliceCount = page.whole ? "1" : std::to_string(o.sliceCount);
  choices.cuts.mode = CutModeFromName(o.cuts).value_or(CutMode::kEqual);
  // A recorded maximum of zero or less is read as 0.
  choices.cuts.maxHeight = o.maxHeight > 0 ? o.maxHeight : 0;
  if (const std::optional<StripEncoding> encoding = StripEncodingFromName(o.stripFormat)) {
    StripFormat format;
    format.encoding = *encoding;
    // A quality outside 1..100 keeps StripFormat's default; lossless holds only for WebP, so a
    // JPEG recorded as lossless reads as lossy.
    if (o.quality >= 1 && o.quality <= 100) format.quality = o.quality;
    format.lossless = o.lossless && *encoding == StripEncoding::kWebp;
    choices.format = format;
  }
  choices.names = NameModeFromName(o.names).value_or(NameMode::kOriginal);
  choices.links = LinkFormatFromName(o.linkFormat).value_or(LinkFormat::kHtml);
  return choices;
}

std::optional<std::filesystem::path> PagePictureFile(const PageRecord& page) {
  if (page.picturePath.empty()) return std::nullopt;
  return PathFromUtf8(page.picturePath);
}

PagePicture ReadPagePicture(const PageRecord& page, std::stop_token stop) {
  PagePicture picture;
  const std::optional<std::filesystem::path> file = PagePictureFile(page);
  if (!file) return picture;
  picture.file = *file;
  std::optional<Bytes> bytes = ReadFile(*file, kMaxPictureFileBytes, stop);
  // Checked first, so a read cut short by a stop is told as kStopped, not as kMissing or kChanged.
  if (stop.stop_requested()) {
    picture.state = PagePictureState::kStopped;
    return picture;
  }
  if (!bytes) {
    picture.state = PagePictureState::kMissing;
    return picture;
  }
  if (PictureSha1(*bytes) != page.pictureSha1) {
    picture.state = PagePictureState::kChanged;
    return picture;
  }
  picture.state = PagePictureState::kSame;
  picture.bytes = std::make_shared<const Bytes>(std::move(*bytes));
  return picture;
}

PublishPlan PlanOfPage(const PageRecord& page) {
  PublishPlan plan;
  plan.width = page.pictureWidth;
  plan.height = page.pictureHeight;
  plan.direction = page.columns ? kSliceColumns : kSliceRows;
  plan.whole = page.whole;
  plan.names = NameModeFromName(page.options.names).value_or(NameMode::kOriginal);
  plan.links = LinkFormatFromName(page.options.linkFormat).value_or(LinkFormat::kHtml);
  for (const PageObject& object : page.objects) {
    PublishItem item;
    item.index = object.strip;
    item.source = {object.x, object.y, object.width, object.height};
    // Recorded texts are UTF-8; the plan holds them in code page 936, as a fresh publish's plan
    // does.
    item.key = Utf8ToAnsi(object.key);
    item.link = Utf8ToAnsi(object.link);
    item.line = Utf8ToAnsi(object.line);
    plan.items.push_back(std::move(item));
  }
  return plan;
}

}  // namespace tessellon
