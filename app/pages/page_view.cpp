#include "app/pages/page_view.h"

namespace tessellon {

PageViewLibrary OpenPagesForView(const std::filesystem::path& file) {
  PageViewLibrary view;
  PageLibrary::Options options;
  options.create = false;
  const LibraryStatus opened = PageLibrary::Open(file, options, &view.library);
  if (opened.code == LibraryStatus::Code::kMissing) return view;
  if (!opened.ok()) {
    view.status = opened;
    return view;
  }
  view.status = view.library->ListPages(&view.pages);
  if (!view.status.ok()) {
    view.library.reset();
    view.pages.clear();
  }
  return view;
}

bool AccountCanRemove(const PageRemovalPlan& plan, const std::string& pageBucket,
                      const std::string& accountBucket) {
  return plan.toDelete.empty() || (!accountBucket.empty() && accountBucket == pageBucket);
}

}  // namespace tessellon
