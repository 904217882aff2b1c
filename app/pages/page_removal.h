// Taking a page down: its objects removed from the bucket, then the page
// removed from the page library.
//
// An object another kept page of the same bucket also uses stays in the
// bucket (that page would lose a picture); the others are deleted with the
// service's batch interface, at most kMaxBatchOperations a request. The page
// is removed from the library only once every object to delete is gone; a
// failure part way leaves it with the objects still stored: those the
// service answered 200 (deleted) or 612 (nothing under the key, already gone)
// for are removed from the page, the rest stay with it, and running the
// removal again tries them again.
//
// Blocks until the service has answered. Use from one thread: the library
// and the client are the caller's.

#ifndef TESSELLON_APP_PAGES_PAGE_REMOVAL_H_
#define TESSELLON_APP_PAGES_PAGE_REMOVAL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "library/page_library.h"
#include "storage/qiniu_client.h"
#include "storage/service_result.h"

namespace tessellon {

// What taking a page down does, before anything is done.
struct PageRemovalPlan {
  std::vector<std::string> toDelete;  // keys (UTF-8) deleted from the bucket, in page order
  std::vector<std::string> kept;      // keys another page also uses: they stay
};

// The plan for page `id`: kNoSuchPage, or the library's failure, in the status.
LibraryStatus PlanPageRemoval(PageLibrary& library, std::int64_t id, PageRemovalPlan* plan);

// A key the service did not delete, and its answer.
struct ObjectNotDeleted {
  std::string key;         // UTF-8
  ServiceResult result;    // of the batch request; when it was answered, `batchCode` tells
  int batchCode = 0;       // the operation's own code; 0 when the request failed whole
  std::string batchError;  // the operation's error (UTF-8); empty when none
};

struct PageRemovalOutcome {
  LibraryStatus library;                     // the library's failure, when there was one
  std::vector<std::string> deleted;          // removed from the bucket (or already gone)
  std::vector<std::string> kept;             // left for the other pages that use them
  std::vector<ObjectNotDeleted> notDeleted;  // still stored: the page keeps them
  bool pageRemoved = false;                  // the page is gone from the library
};

// Carries out `plan` for page `id` through `client` (which holds the page's
// bucket), then updates the library as above.
PageRemovalOutcome RemovePage(PageLibrary& library, const QiniuClient& client, std::int64_t id,
                              const PageRemovalPlan& plan);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_REMOVAL_H_
