/*
 * Removes a kept page in two steps: PlanPageRemoval reads the page and splits its distinct keys
 * into those another page also records (kept) and those to delete; RemovePage deletes the latter
 * from the service in batches, then updates the library. The page itself is removed only when
 * every key is gone; otherwise only the deleted objects leave it, so the page remains for another
 * try.
 */
#include "app/pages/page_removal.h"

#include <algorithm>
#include <set>

#include "codec/encoding.h"

namespace tessellon {
namespace {

// The service's answer for a key that is no longer stored: deleted now, or
// nothing was under it (deleted before, by hand or by another program).
bool Gone(int code) { return code == 200 || code == 612; }

}  // namespace

LibraryStatus PlanPageRemoval(PageLibrary& library, std::int64_t id, PageRemovalPlan* plan) {
  PageRecord page;
  LibraryStatus status = library.ReadPage(id, &page);
  if (!status.ok()) return status;
  std::vector<std::string> shared;
  status = library.KeysSharedWithOtherPages(id, &shared);
  if (!status.ok()) return status;
  const std::set<std::string> keep(shared.begin(), shared.end());
  PageRemovalPlan made;
  std::set<std::string> seen;
  for (const PageObject& object : page.objects) {
    // A key listed twice in the page is planned once.
    if (!seen.insert(object.key).second) continue;
    (keep.count(object.key) ? made.kept : made.toDelete).push_back(object.key);
  }
  *plan = std::move(made);
  return status;
}

PageRemovalOutcome RemovePage(PageLibrary& library, const QiniuClient& client, std::int64_t id,
                              const PageRemovalPlan& plan) {
  PageRemovalOutcome outcome;
  outcome.kept = plan.kept;
  // Batches of at most kMaxBatchOperations keys; the last holds the remainder.
  for (std::size_t first = 0; first < plan.toDelete.size(); first += kMaxBatchOperations) {
    const std::size_t end = std::min(plan.toDelete.size(), first + kMaxBatchOperations);
    std::vector<Text> keys;
    for (std::size_t i = first; i < end; ++i) keys.push_back(Utf8ToAnsi(plan.toDelete[i]));
    std::vector<BatchAnswer> answers;
    const ServiceResult result = client.BatchDeleteResult(keys, &answers);
    for (std::size_t i = first; i < end; ++i) {
      const std::string& key = plan.toDelete[i];
      // A batch with no answer marks all its keys not deleted, with code 0 and no error text;
      // answers are indexed relative to the batch's first key.
      if (!result.done) {
        outcome.notDeleted.push_back({key, result, 0, {}});
      } else if (Gone(answers[i - first].code)) {
        outcome.deleted.push_back(key);
      } else {
        outcome.notDeleted.push_back(
            {key, result, answers[i - first].code, AnsiToUtf8(answers[i - first].error)});
      }
    }
  }
  if (outcome.notDeleted.empty()) {
    outcome.library = library.RemovePage(id);
    outcome.pageRemoved = outcome.library.ok();
  } else {
    outcome.library = library.RemoveObjects(id, outcome.deleted);
  }
  return outcome;
}

}  // namespace tessellon
