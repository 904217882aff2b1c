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
// notice that says what happened and why. Ends with "\r\n".
std::string PublishNoteText(const PublishNote& note);

// Why a plan sends nothing (PublishPlan::refusal): the output box's notice.
// Requires a refusal that is not kNone.
std::string PlanRefusalText(const Reason& refusal);

// What the status bar says once a publish ended as `end`, after `seconds`:
// how long it took when every picture was stored; empty for kNone.
std::string PublishStatusText(PublishEnd end, double seconds);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_PUBLISH_TEXT_H_
