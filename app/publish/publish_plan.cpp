#include "app/publish/publish_plan.h"

#include <optional>
#include <string>

#include "app/publish/content_names.h"
#include "app/publish/html_lines.h"
#include "app/workspace/picture_naming.h"
#include "app/workspace/typed_number.h"
#include "imaging/smart_cuts.h"

namespace tessellon {
namespace {

bool StartsWithNoCase(const Text& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// `item` with "-" and the fingerprint's pattern before the extension of its
// key and link, and its line written for that link (content names).
void PutFingerprintPattern(const PublishPlan& plan, PublishItem& item) {
  item.key = WithFingerprint(item.key, plan.extension.size(), kFingerprintPattern);
  item.link = WithFingerprint(item.link, LinkName(plan.extension).size(), kFingerprintPattern);
  item.line = ItemLine(plan.links, item.link, plan.whole, plan.width, plan.height);
}

// A plan whose format cannot hold one of its pictures sends nothing: its
// refusal says so before anything is cut.
void RefuseTooLong(PublishPlan& plan) {
  if (!plan.format) return;
  const int longest = LongestStripSide(*plan.format);
  for (const PublishItem& item : plan.items) {
    if (item.source.width > longest || item.source.height > longest) {
      plan.items.clear();
      plan.refusal.code = ReasonCode::kTooLarge;
      plan.refusal.limit = longest;
      return;
    }
  }
}

}  // namespace

std::optional<Text> SiteAddressForLinks(const Text& site) {
  const char* const kEndsDropped = " \t\r\n";
  const size_t first = site.find_first_not_of(kEndsDropped);
  if (first == Text::npos) return std::nullopt;
  Text address = site.substr(first, site.find_last_not_of(kEndsDropped) - first + 1);
  while (!address.empty() && address.back() == '/') address.pop_back();

  size_t hostStart = 0;
  if (StartsWithNoCase(address, "http://")) {
    hostStart = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    hostStart = 8;
  } else {
    return std::nullopt;
  }
  if (address.size() == hostStart || address[hostStart] == '/') return std::nullopt;
  for (char c : address) {
    // A control byte (a line break above all) or a blank would end up inside
    // every link, and after a "?" or "#" the name would no longer be part of the
    // path. Code page 936 trail bytes are never below 0x40, so these bytes are
    // never part of a Chinese character.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '?' || c == '#') {
      return std::nullopt;
    }
  }
  return address;
}

Text ItemLine(LinkFormat format, const Text& link, bool whole, std::int32_t width,
              std::int32_t height) {
  switch (format) {
    case LinkFormat::kMarkdown:
      return MarkdownLine(link);
    case LinkFormat::kUrl:
      return UrlLine(link);
    case LinkFormat::kHtml:
      break;
  }
  return whole ? WholePictureLineOfLink(link, width, height) : StripLineOfLink(link, width);
}

std::optional<CutMode> CutModeFromName(const std::string& name) {
  if (name == "equal") return CutMode::kEqual;
  if (name == "smart") return CutMode::kSmart;
  return std::nullopt;
}

int CountForMaxHeight(const WorkingPicture& picture, std::int32_t maxHeight) {
  return CountForMaxLength(picture.height, maxHeight);
}

bool CutProfilePending(const WorkingPicture& picture, const CutChoice& cuts) {
  return cuts.mode == CutMode::kSmart && !picture.data.empty() && picture.width > 0 &&
         picture.height > 0 && !picture.cutProfile;
}

PublishPlan MakePublishPlan(const WorkingPicture& picture, const std::string& sliceCountText,
                            const Text& siteText, LinkFormat format, const CutChoice& cuts,
                            const std::optional<StripFormat>& stripFormat, NameMode names) {
  PublishPlan plan;
  plan.format = stripFormat;
  plan.names = names;
  plan.links = format;
  plan.width = picture.width;
  plan.height = picture.height;
  const std::optional<Text> siteAddress = SiteAddressForLinks(siteText);
  if (!siteAddress) {
    plan.refusal.code = ReasonCode::kUsage;
    plan.refusal.field = ReasonField::kSite;
    return plan;
  }
  const Text& site = *siteAddress;
  const Text& name = picture.pictureName;
  // Links already pasted into pages rely on the picture's own extension, so
  // it changes only when a format is chosen.
  const Text extension =
      stripFormat ? Text(StripExtension(*stripFormat)) : picture.pictureExtension;
  plan.extension = extension;

  const bool byHeight = cuts.maxHeight > 0;
  const int heightCount = byHeight ? CountForMaxHeight(picture, cuts.maxHeight) : 0;
  if (byHeight ? heightCount == 1 : sliceCountText == "1") {
    // With no format chosen the file goes up as it is, even one that
    // measured 0 x 0; with one, it is encoded in that format.
    plan.whole = true;
    Text link = WholePictureLink(site, name, extension);
    Text line = ItemLine(format, link, true, plan.width, plan.height);
    plan.items.push_back({0,
                          {0, 0, plan.width, plan.height},
                          WholePictureKey(name, extension),
                          std::move(link),
                          std::move(line)});
    if (names == NameMode::kContent) PutFingerprintPattern(plan, plan.items.back());
    RefuseTooLong(plan);
    return plan;
  }

  const std::int32_t count = byHeight ? heightCount : TypedInteger(sliceCountText);
  std::vector<StripRect> strips;
  if (count >= 2 && cuts.mode == CutMode::kSmart) {
    // A profile of another size (the data does not decode) gives equal cuts.
    const CutProfile& profile = CutProfileOf(picture);
    if (profile.width == plan.width && profile.height == plan.height) {
      strips = SmartStripLayout(profile, count, plan.direction, cuts.maxHeight);
    }
  }
  if (count >= 2 && strips.empty()) {
    strips = StripLayout(plan.width, plan.height, count, plan.direction);
  }
  if (strips.empty()) {
    plan.refusal.code = ReasonCode::kUsage;
    plan.refusal.field = ReasonField::kSliceCount;
    return plan;
  }
  plan.items.reserve(strips.size());
  for (int i = 1; i <= count; ++i) {
    Text link = StripLink(site, name, i, extension);
    Text line = ItemLine(format, link, false, plan.width, plan.height);
    plan.items.push_back(
        {i, strips[i - 1], StripKey(name, i, extension), std::move(link), std::move(line)});
    if (names == NameMode::kContent) PutFingerprintPattern(plan, plan.items.back());
  }
  RefuseTooLong(plan);
  return plan;
}

}  // namespace tessellon
