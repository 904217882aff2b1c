// The publish plan: what a publish of the working picture will store, as plain
// data, before anything is cut or sent.
//
// MakePublishPlan turns the working picture, the slice-count field as typed and
// the site into the picture's size and, for each item to upload (the whole
// picture, or each strip in order), the rectangle of the picture it holds, its
// key, its link and the line written once it is stored (in the link format
// chosen: an HTML img line unless told otherwise). The window and
// `tessellon-cli publish` make a plan and hand it to PublishPicture, which cuts
// and uploads exactly what it says; `publish --dry-run` prints it through
// DescribePlan, and a preview of the cuts draws its rectangles.
//
// Strips are cut at equal steps, or with smart cuts moved to the quietest rows
// near them (imaging/smart_cuts.h), and their count is the one typed or the one
// a largest strip height gives. The rows are chosen here, once, so whatever
// reads the plan shows and cuts the same rows.
//
// A plan holds no pixels: making one decodes nothing (the working picture knows
// its size) except the first smart-cut plan of a picture, which computes the
// picture's CutProfile and keeps it with the picture. It touches neither Qt nor
// the network. Plans are values, safe to
// make, copy and read on any thread.

#ifndef TESSELLON_APP_PUBLISH_PUBLISH_PLAN_H_
#define TESSELLON_APP_PUBLISH_PUBLISH_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/outcome/reason.h"
#include "app/publish/link_format.h"
#include "app/publish/name_mode.h"
#include "app/workspace/working_picture.h"
#include "codec/text.h"
#include "imaging/strip_format.h"
#include "imaging/strip_layout.h"

namespace tessellon {

// Where the cuts fall.
enum class CutMode {
  kEqual,  // at equal steps, the last strip taking the rows left over
  kSmart,  // each moved to the quietest row near its equal step
};

// How the strips are cut: the mode, and when `maxHeight` is above 0 the count
// that keeps every strip at most that many rows high, instead of the one typed.
struct CutChoice {
  CutMode mode = CutMode::kEqual;
  std::int32_t maxHeight = 0;
  bool operator==(const CutChoice&) const = default;
};

// The mode named "equal" or "smart" (as `--cuts` takes it); nothing for any
// other text.
std::optional<CutMode> CutModeFromName(const std::string& name);

// The count of strips a largest strip height gives for `picture`: 1 when it
// fits whole (it then goes up whole), 0 when it is no picture or `maxHeight` is
// below 1. See CountForMaxLength.
int CountForMaxHeight(const WorkingPicture& picture, std::int32_t maxHeight);

// True when a smart-cut plan of `picture` would compute its CutProfile now:
// `cuts` chooses smart cuts, the picture has data of a size, and no profile is
// kept with it yet. The window then has the profile computed off its thread and
// draws no cuts until it is there, rather than equal ones that would then jump.
bool CutProfilePending(const WorkingPicture& picture, const CutChoice& cuts);

// One picture the publish stores.
struct PublishItem {
  int index = 0;     // the strip's number, from 1; 0 for the whole picture
  StripRect source;  // the part of the working picture it holds
  Text key;          // the key it is stored under (code page 936)
  Text link;         // its address on the site
  Text line;         // the line written once it is stored, ending in "\r\n"
  bool operator==(const PublishItem&) const = default;
};

struct PublishPlan {
  std::int32_t width = 0;  // the working picture's size
  std::int32_t height = 0;
  int direction = kSliceRows;  // how strips are cut
  bool whole = false;          // one item: the picture as it is, not cut
  // Replace what the bucket holds under an item's key when it is other content
  // (the links replaced are then refreshed on the CDN); off, such an item is
  // refused. Chosen by the caller after the plan is made.
  bool overwrite = false;
  // The format the pictures are encoded in; none chosen: strips are PNG files
  // under keys with the picture's own extension, and a whole picture goes up
  // as the file it is.
  std::optional<StripFormat> format;
  // Why nothing goes up: kUsage for the site (ReasonField::kSite) or the
  // count (kSliceCount), kTooLarge for a picture longer than the format takes
  // (`limit`: its longest side). kNone when items do.
  Reason refusal;
  std::vector<PublishItem> items;  // in upload order; empty when there is a refusal
  // By item, in the order of `items`: stored by an earlier job of this same
  // page, and so not sent again (RetryPlan in publish_retry.h makes such a
  // plan). Empty: every item is sent. An item stored before is still cut, as
  // strips are cut from the whole picture, and the job tells its line in its
  // place as if it had just been stored.
  std::vector<bool> storedBefore;
  // How keys are named. With content names, every item's key, link and line
  // hold kFingerprintPattern until its bytes are known (content_names.h).
  NameMode names = NameMode::kOriginal;
  LinkFormat links = LinkFormat::kHtml;  // the format the lines are written in
  Text extension;                        // the keys' extension, dot included
};

// True when item `i` of `plan` was stored before (see storedBefore).
inline bool StoredBefore(const PublishPlan& plan, std::size_t i) {
  return i < plan.storedBefore.size() && plan.storedBefore[i];
}

// The site address as links use it: `site` without the blanks, tabs, CR and LF
// at either end and without trailing "/". Nothing when what is left does not
// start with "http://" or "https://" (in any case) followed by a host, or holds
// a blank, a control character, "?" or "#": such an address would give links
// that name no object on the site.
std::optional<Text> SiteAddressForLinks(const Text& site);

// The plan for `picture` with the slice-count text `sliceCountText` and the site
// address `site` as typed. A site that SiteAddressForLinks refuses gives no items
// and the refusal of the site, whatever the count, so nothing goes
// up; otherwise links start with the address it gives. The text "1" (exactly)
// sends the whole picture; any other text is read as typed (leading blanks, a
// sign, digits) and cuts the picture into that many strips, the last taking the
// rows left over. A count below 2 or above the picture's height gives no items
// and the refusal of the count. Each item's line is written in
// `format`; keys and links do not depend on it.
//
// `cuts` chooses where the strips' cuts fall. With a `maxHeight`, the slice-count
// text is not read: the count is CountForMaxHeight's (1: the whole picture), and
// with smart cuts no strip is higher than `maxHeight` either.
//
// With a `stripFormat` chosen, keys and links take its extension (NAME_3.webp,
// NAME.jpg) instead of the picture's, and the plan carries it.
//
// With content `names`, keys and links have "-" and kFingerprintPattern before
// the extension (NAME_3-????????.png), settled by SettleContentName once the
// bytes are known.
PublishPlan MakePublishPlan(const WorkingPicture& picture, const std::string& sliceCountText,
                            const Text& site, LinkFormat format = LinkFormat::kHtml,
                            const CutChoice& cuts = {},
                            const std::optional<StripFormat>& stripFormat = std::nullopt,
                            NameMode names = NameMode::kOriginal);

// The line of an item stored under `link`, in `format`: for HTML the whole
// picture's line (`whole`, a picture `width` by `height`) or a strip's of a
// picture `width` wide (see html_lines.h).
Text ItemLine(LinkFormat format, const Text& link, bool whole, std::int32_t width,
              std::int32_t height);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_PUBLISH_PLAN_H_
