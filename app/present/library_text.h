// The page library's words: why a library could not be used, the line that
// says a publish's page was not recorded, the lines of `tessellon-cli pages`
// and what taking a page down did. UTF-8; plain functions, callable from any
// thread.

#ifndef TESSELLON_APP_PRESENT_LIBRARY_TEXT_H_
#define TESSELLON_APP_PRESENT_LIBRARY_TEXT_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/pages/page_again.h"
#include "app/pages/page_removal.h"
#include "library/library_status.h"
#include "library/page_record.h"

namespace tessellon {

// Why the library `file` could not be used, e.g. "页面库被另一个程序锁住
// （/home/a/tessellon-pages.sqlite）". Requires a status that is not ok.
std::string LibraryStatusText(const LibraryStatus& status, const std::filesystem::path& file);

// The one line after a publish whose page was not recorded:
// "*页面没有记入页面库：" and the reason, CR LF at its end.
std::string PageNotRecordedText(const LibraryStatus& status, const std::filesystem::path& file);

// A page as `pages` lists it: id, time (local ISO 8601), picture name, number
// of objects and bucket, separated by tabs; control characters in the name
// and bucket written out (console_text.h). No line end.
std::string PageListLine(const PageSummary& page);

// The lines `pages delete` prints before it acts (or, without --yes, instead):
// "将删除：KEY" for each key to delete, "保留（其他页面也在用）：KEY" for each
// key kept, and without `confirmed` one more line on how to go ahead.
std::string RemovalPlanText(const PageRemovalPlan& plan, std::int64_t id, bool confirmed);

// What taking page `id` down did: "已删除：KEY" for each key deleted,
// "没有删除：KEY，REASON" for each the service did not delete, then whether
// the page left the library or stays with the objects still stored.
std::string RemovalOutcomeText(const PageRemovalOutcome& outcome, std::int64_t id,
                               const std::filesystem::path& file);

// The window's 页面库 view.

// A page as a row of the view: local time, picture name, number of objects
// and bucket, e.g. "2026-03-01T10:20:30+08:00  banner.png  3 个文件  shop".
std::string PageRowText(const PageSummary& page);

// What the view shows where its list would be when there is nothing to list:
// no page kept yet, or none whose name holds the words typed.
std::string NoPagesText(bool filtered);

// The question before a page is taken down from the view: the page, each key
// deleted from the bucket and each key kept because another page uses it.
std::string RemovalQuestionText(const PageRemovalPlan& plan, const std::string& pictureName);

// Why a page cannot be taken down with the account the window has: its
// objects are in `pageBucket`, the account's bucket is `accountBucket` (empty:
// no account).
std::string RemovalOtherBucketText(std::int64_t id, const std::string& pageBucket,
                                   const std::string& accountBucket);

// Why the view deleted nothing: an upload runs (`uploading`), or the account
// fields cannot be used (the output box of the window says why).
std::string RemovalAccountRefusedText(bool uploading);

// Why the picture of a page cannot be previewed (or, for kMissing and
// kUnknown, published again): `state` is not kSame; `file` is where the page
// says it was.
std::string PagePictureText(PagePictureState state, const std::filesystem::path& file);

// Why 再次发布 did nothing: an upload runs.
std::string PublishAgainRefusedText();

// What 再次发布 did: the picture `file` went to the main window to be
// published with the page's options.
std::string PublishAgainText(const std::filesystem::path& file);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_LIBRARY_TEXT_H_
