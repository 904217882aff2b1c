// The words of a publish: what each of its notes appends to the output box,
// and what the status bar says once it has ended. The window shows them as
// they are ("\r\n" line ends); tessellon-cli prints them through ConsoleText.
// Plain functions; any thread.

#ifndef TESSELLON_APP_PRESENT_PUBLISH_TEXT_H_
#define TESSELLON_APP_PRESENT_PUBLISH_TEXT_H_

#include <string>

#include "app/outcome/publish_note.h"

namespace tessellon {

// What `note` appends to the output box: a stored picture's line, or the
// notice that says what happened and why. Ends with "\r\n". Pictures not
// stored for one reason share one notice: one is named where the count would
// stand ("*上传失败：a_1.png，连接被拒绝（…）"); several are counted and named after
// the reason, the first few of them ("*上传失败：10 张图片，连接被拒绝（…）：a_1.png、
// a_2.png、a_3.png、a_4.png、a_5.png 等").
std::string PublishNoteText(const PublishNote& note);

// Why a plan sends nothing (PublishPlan::refusal): the output box's notice.
// Requires a refusal that is not kNone.
std::string PlanRefusalText(const Reason& refusal);

// What follows a publish's progress while some of its pictures have failed
// ("（已有 3 张失败）"), so that whoever watches a long job sees it before the
// notices come at its end; empty for 0.
std::string FailedSoFarText(int failed);

// What the status bar says while a publish runs: the picture under way
// (UTF-8) and how much of it was sent ("正在上传 a_3.png：40%"), then
// FailedSoFarText(failed); "正在上传" and the failures alone before any picture
// has moved.
std::string UploadingStatusText(const std::string& key, int percent, int failed);

// The tip of the window's 重传: how many pictures it sends again, or for 0,
// why there are none to send.
std::string RetryButtonTip(int toSend);

// How many pictures of a publish with content names the bucket held already
// and were not sent again: "7 张图片空间里已有，未重新上传"; empty for 0.
std::string AlreadyStoredText(int count);

// What the status bar says once a publish ended as `end`, after `seconds`:
// how long it took when every picture was stored; empty for kNone. With
// pictures the bucket held already (`alreadyStored`), AlreadyStoredText
// follows after "，".
std::string PublishStatusText(PublishEnd end, double seconds, int alreadyStored = 0);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_PUBLISH_TEXT_H_
