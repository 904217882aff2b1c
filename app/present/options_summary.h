// The one line that tells the options an upload would use, as the window shows
// it above the picture box: "WebP 85 · 智能切割 · 最大高度 2000 · Markdown".
// Short enough for the window's smallest width with any format, either cut mode,
// a largest height of up to five digits and any link format; content names add
// a part that the smallest window may show elided (its tooltip holds it all). Stateless; any
// thread.

#ifndef TESSELLON_APP_PRESENT_OPTIONS_SUMMARY_H_
#define TESSELLON_APP_PRESENT_OPTIONS_SUMMARY_H_

#include <optional>
#include <string>

#include "app/publish/link_format.h"
#include "app/publish/name_mode.h"
#include "app/publish/publish_plan.h"
#include "imaging/strip_format.h"

namespace tessellon {

// The options' line (UTF-8), its parts joined by " · ": the strips' format
// ("PNG" for none chosen as for PNG; "JPEG 85", "WebP 85" with the quality,
// "WebP 无损"), the cut mode ("等分切割" or "智能切割"), the largest strip height
// when one is chosen ("最大高度 1200"), and the link format ("HTML 代码",
// "Markdown", "网址", as the menu names them), and with content names
// "内容指纹" last (original names, the usual ones, add nothing).
std::string PublishOptionsSummary(const std::optional<StripFormat>& format, const CutChoice& cuts,
                                  LinkFormat links, NameMode names = NameMode::kOriginal);

// What the line's tooltip adds under it: where the options are changed.
inline constexpr char kOptionsSummaryHint[] = "点击可在“选项”菜单中更改";

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_OPTIONS_SUMMARY_H_
