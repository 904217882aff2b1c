/*
 * Derives a follow-up plan from a finished job. RetryPlan copies the plan and marks each item
 * whose key the outcome lists as stored as stored before. ItemsToSend counts what a plan still
 * sends, and RetryFits checks a kept retry against the plan a caller would publish now.
 */
#include "app/publish/publish_retry.h"

#include <set>
#include <string>

#include "codec/encoding.h"

namespace tessellon {

std::optional<PublishPlan> RetryPlan(const PublishPlan& plan, const PublishOutcome& outcome) {
  if (outcome.failed == 0 || outcome.damaged || !plan.refusal.ok() || plan.items.empty()) {
    return std::nullopt;
  }
  // Keys are unique within a plan, so the outcome's keys name its items.
  const std::set<std::string> stored(outcome.stored.begin(), outcome.stored.end());
  PublishPlan retry = plan;
  retry.storedBefore.assign(plan.items.size(), false);
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    // Item keys are code page 936 and are converted to UTF-8 before lookup.
    retry.storedBefore[i] = stored.count(AnsiToUtf8(plan.items[i].key)) > 0;
  }
  // Every item already stored leaves nothing to retry.
  if (ItemsToSend(retry) == 0) return std::nullopt;
  return retry;
}

int ItemsToSend(const PublishPlan& plan) {
  int count = 0;
  for (std::size_t i = 0; i < plan.items.size(); ++i) count += !StoredBefore(plan, i);
  return count;
}

bool RetryFits(const PublishPlan& retry, const PublishPlan& current) {
  // Neither overwrite nor storedBefore is compared.
  return retry.refusal.ok() && current.refusal.ok() && !retry.items.empty() &&
         retry.width == current.width && retry.height == current.height &&
         retry.direction == current.direction && retry.whole == current.whole &&
         retry.format == current.format && retry.items == current.items;
}

}  // namespace tessellon
