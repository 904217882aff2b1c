// The words of a job that publishes several pictures (app/publish/publish_pages.h)
// besides each picture's own notes: the heading before a picture's lines, why a
// picture was skipped, the pictures a stop left not started, and the prefix of
// the job's progress. The window shows them as they are ("\r\n" line ends);
// tessellon-cli prints them through ConsoleText. Plain functions; any thread.

#ifndef TESSELLON_APP_PRESENT_PAGES_TEXT_H_
#define TESSELLON_APP_PRESENT_PAGES_TEXT_H_

#include <string>

#include "app/publish/publish_pages.h"

namespace tessellon {

// What `note` appends to the output box: "========= 商品图.png =========",
// "*不是可以识别的图片，没有上传：a.txt" (or the planner's own notice), or
// "*已取消，以下图片没有开始上传：b.png、c.png". Ends with "\r\n".
std::string PageNoteText(const PageNote& note);

// Before the progress of a job of several pictures: "图片 2/3  "; empty for a
// job of one.
std::string PagesProgressPrefix(const PagesProgress& progress);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_PAGES_TEXT_H_
