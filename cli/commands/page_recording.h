// After a publish: its page recorded in the page library named by the
// context (tessellon-cli's --library, TESSELLON_LIBRARY or the default). A
// library that cannot be used never changes the publish's exit status: one
// line on standard error says the page was not recorded and why.

#ifndef TESSELLON_CLI_COMMANDS_PAGE_RECORDING_H_
#define TESSELLON_CLI_COMMANDS_PAGE_RECORDING_H_

#include "app/pages/page_of_publish.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_plan.h"
#include "app/workspace/working_picture.h"
#include "cli/cli.h"

namespace tessellon {

// Records the page of the publish of `picture` (whose marks are `marks`,
// see app/pages/picture_digest.h) by `plan` that ended with
// `outcome` (nothing when it stored nothing).
void RecordPageOfPublish(CliContext& context, const WorkingPicture& picture,
                         const PublishPlan& plan, const RecordedChoices& choices,
                         const PublishOutcome& outcome, const PictureMarks& marks);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_PAGE_RECORDING_H_
