// The text of a publish plan, for `tessellon-cli publish --dry-run`: what a
// publish would store, shown without cutting or sending anything.
//
// Stateless; safe to call from any thread.

#ifndef TESSELLON_APP_PUBLISH_PLAN_DESCRIPTION_H_
#define TESSELLON_APP_PUBLISH_PLAN_DESCRIPTION_H_

#include <string>

#include "app/publish/publish_plan.h"

namespace tessellon {

// The plan as UTF-8 lines, each ending in "\n". First one line per item, in
// upload order: its key, its first row and its height in rows (first column and
// width in columns for strips side by side), separated by tabs. Then the lines
// (in the plan's link format) the upload prints once every item is stored, as `publish` prints
// them. A plan with a refusal gives its notice instead, as `publish` prints it.
std::string DescribePlan(const PublishPlan& plan);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_PLAN_DESCRIPTION_H_
