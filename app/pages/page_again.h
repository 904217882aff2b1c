// A kept page taken up again from the 页面库 view: the choices to publish it
// again with, its picture found and checked against what was published, and
// the plan of what was stored, for a cut preview of it.
//
// The page records the picture's path and SHA-1: publishing again takes the
// file as it is now (an edited picture is the usual reason to publish
// again; with content names only the strips that changed are sent), while a
// preview of what was stored needs the very picture published, so a file
// changed since is refused rather than shown under cuts that no longer fit.
//
// Plain functions; ReadPagePicture reads a file (up to a drop's limit) on the
// caller's thread and may be stopped.

#ifndef TESSELLON_APP_PAGES_PAGE_AGAIN_H_
#define TESSELLON_APP_PAGES_PAGE_AGAIN_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "app/publish/link_format.h"
#include "app/publish/name_mode.h"
#include "app/publish/publish_plan.h"
#include "codec/text.h"
#include "imaging/strip_format.h"
#include "library/page_record.h"

namespace tessellon {

// The choices a page was published with, as the window sets them.
struct KeptPageChoices {
  std::string sliceCount;  // the count field's text: "1" for a whole picture
  CutChoice cuts;
  std::optional<StripFormat> format;  // none: strips as the picture's own files are
  NameMode names = NameMode::kOriginal;
  LinkFormat links = LinkFormat::kHtml;
};

// The choices of `page`; a value the library holds that this program does
// not know (a later version's) gives the default for it.
KeptPageChoices ChoicesOfPage(const PageRecord& page);

// The picture file of `page`; nothing for a page kept before the library
// recorded it.
std::optional<std::filesystem::path> PagePictureFile(const PageRecord& page);

// What became of a page's picture since it was published.
enum class PagePictureState {
  kSame,     // the file holds the bytes published
  kChanged,  // it holds other bytes (edited, or a resized copy was published)
  kMissing,  // no file there, or it cannot be read
  kUnknown,  // the page does not say where its picture was
  kStopped,  // the read was stopped
};

struct PagePicture {
  PagePictureState state = PagePictureState::kUnknown;
  std::filesystem::path file;
  std::shared_ptr<const Bytes> bytes;  // the file's bytes when kSame
};

// Reads the picture of `page` and tells whether it is the one published.
PagePicture ReadPagePicture(const PageRecord& page, std::stop_token stop = {});

// The plan of what `page` stored: its picture's size, and an item for each
// object kept, in order, with its part of the picture, key, link and line.
PublishPlan PlanOfPage(const PageRecord& page);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_AGAIN_H_
