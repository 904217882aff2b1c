// Sending again the pictures of a page that a publish did not store.
//
// A job that left pictures of its plan unstored (the service refused them, the
// connection failed, or the account's refusal or a stop left them unsent after
// a failure) may be followed by one that sends only those: the same picture
// and the same plan, so the same strips under the same keys with the same
// lines. RetryPlan makes that plan: the first job's, with the pictures stored
// marked stored before (PublishPlan::storedBefore). Its job sends the others
// and tells every stored picture's line in its place, so that its output and
// its outcome (storedLinks, storedLines) are the whole page's again.
//
// The window's 重传失败的 keeps the plan RetryPlan gives after each job, and
// offers it while it fits the plan the window would publish now (RetryFits);
// the window forgets it when a new picture is taken or the picture is resized,
// which no plan shows. tessellon-cli keeps nothing between runs: running the
// same publish again sends every strip, and those already stored count as
// stored (the same content under the same key).
//
// Plain functions of values, callable from any thread.

#ifndef TESSELLON_APP_PUBLISH_PUBLISH_RETRY_H_
#define TESSELLON_APP_PUBLISH_PUBLISH_RETRY_H_

#include <optional>

#include "app/publish/publish_command.h"
#include "app/publish/publish_plan.h"

namespace tessellon {

// The plan that sends again what the job of `plan` that ended with `outcome`
// did not store: `plan` with every item the outcome lists stored marked
// stored before, and only those. Nothing when the job left no picture failed
// (everything stored, or a stop before any failure), or sent nothing it could
// send again: a refused plan, a damaged picture.
std::optional<PublishPlan> RetryPlan(const PublishPlan& plan, const PublishOutcome& outcome);

// The items `plan` sends: those not stored before.
int ItemsToSend(const PublishPlan& plan);

// True when `retry` is a plan of the page `current` would publish: the same
// picture size, cuts, format, keys, links and lines, neither refused. Whether
// other content under a key is replaced (overwrite) is chosen afresh for every
// job and not compared. A plan says nothing of the picture's pixels: a caller
// that can change them (a new picture of the same name and size, a resize)
// forgets its retry itself.
bool RetryFits(const PublishPlan& retry, const PublishPlan& current);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_PUBLISH_RETRY_H_
