// What the window tells about a line of the output box under the mouse: which
// picture the line's link names, its name as a person reads it (the link
// keeps it percent-encoded, as it must), and, for a line of the last job,
// which strip of how many it is and its size. The output box itself keeps the
// lines exactly as they were written.
// Plain functions; any thread.

#ifndef TESSELLON_APP_PRESENT_OUTPUT_LINE_TIP_H_
#define TESSELLON_APP_PRESENT_OUTPUT_LINE_TIP_H_

#include <string>
#include <string_view>

#include "app/publish/publish_plan.h"

namespace tessellon {

// The name `link` ends with, as it is read: its last path segment
// percent-decoded (PercentDecode) and shown as UTF-8. Any bytes may come out
// of the decoding: those that are no UTF-8 (a zero byte too) are shown as
// U+FFFD, control characters written out as EscapeControls does, so that the
// text is always fit to show. Empty when the link ends with "/".
std::string LinkNameShown(std::string_view link);

// The tip of the output box's line `line` (UTF-8, without its line end): for
// a line of `plan` (null: none), "第 3 张，共 10 张：NAME（640×533 像素）" or, for a
// whole picture, "整张图片：NAME（640×1600 像素）"; for another line that holds a
// link (http:// or https:// in any case, up to a quote, a bracket, a blank or
// the line's end), the name it ends with alone. Empty for a line without a link.
std::string OutputLineTip(std::string_view line, const PublishPlan* plan);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_OUTPUT_LINE_TIP_H_
