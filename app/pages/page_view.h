// The page library as the window's 页面库 view uses it: opened for reading
// and taking pages down, never created (a library not made yet has no pages),
// and whether a page can be taken down with the account the window has.
//
// Plain functions; use the library they open from one thread at a time.

#ifndef TESSELLON_APP_PAGES_PAGE_VIEW_H_
#define TESSELLON_APP_PAGES_PAGE_VIEW_H_

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/page_removal.h"
#include "library/page_library.h"

namespace tessellon {

struct PageViewLibrary {
  std::unique_ptr<PageLibrary> library;  // null when the file is missing or unusable
  LibraryStatus status;                  // why it is unusable; ok for a missing file
  std::vector<PageSummary> pages;        // newest first
};

// Opens `file` without creating it and lists its pages. A missing file is a
// library without pages (status ok); any other failure, of the opening or of
// the listing, is in `status`, with no library and no pages.
PageViewLibrary OpenPagesForView(const std::filesystem::path& file);

// True when taking the page of `pageBucket` down as `plan` says can be done
// with an account of `accountBucket` (UTF-8): nothing is to be deleted from
// the bucket, or the account is of that very bucket.
bool AccountCanRemove(const PageRemovalPlan& plan, const std::string& pageBucket,
                      const std::string& accountBucket);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_VIEW_H_
