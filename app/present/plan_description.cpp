#include "app/present/plan_description.h"

#include "app/present/console_text.h"
#include "app/present/publish_text.h"
#include "codec/encoding.h"

namespace tessellon {
std::string DescribePlan(const PublishPlan& plan) {
  if (!plan.refusal.ok()) return ConsoleText(PlanRefusalText(plan.refusal));
  const bool rows = plan.direction == kSliceRows;
  std::string text;
  for (const PublishItem& item : plan.items) {
    const StripRect& r = item.source;
    text += AnsiToUtf8(item.key) + "\t" + std::to_string(rows ? r.y : r.x) + "\t" +
            std::to_string(rows ? r.height : r.width) + "\n";
  }
  for (const PublishItem& item : plan.items) text += ConsoleText(AnsiToUtf8(item.line));
  return text;
}

}  // namespace tessellon
