#include "app/plan_description.h"

#include "codec/encoding.h"

namespace tessellon {
namespace {

// The text with its "\r\n" line ends as "\n", the way the command line prints
// what the window's output box shows.
std::string WithNewlines(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

}  // namespace

std::string DescribePlan(const PublishPlan& plan) {
  if (!plan.notice.empty()) return WithNewlines(plan.notice);
  const bool rows = plan.direction == kSliceRows;
  std::string text;
  for (const PublishItem& item : plan.items) {
    const StripRect& r = item.source;
    text += AnsiToUtf8(item.key) + "\t" + std::to_string(rows ? r.y : r.x) + "\t" +
            std::to_string(rows ? r.height : r.width) + "\n";
  }
  for (const PublishItem& item : plan.items) text += WithNewlines(AnsiToUtf8(item.line));
  return text;
}

}  // namespace tessellon
