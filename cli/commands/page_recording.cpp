#include "cli/commands/page_recording.h"

#include "app/present/console_text.h"
#include "app/present/library_text.h"

namespace tessellon {

void RecordPageOfPublish(CliContext& context, const WorkingPicture& picture,
                         const PublishPlan& plan, const RecordedChoices& choices,
                         const PublishOutcome& outcome, const PictureMarks& marks) {
  std::int64_t id = 0;
  const LibraryStatus status =
      RecordPageOfPublish(context.libraryFile, picture, plan, choices, context.settings.bucket,
                          context.settings.site, outcome, &id, 0, &marks);
  if (!status.ok()) context.err << ConsoleText(PageNotRecordedText(status, context.libraryFile));
}

}  // namespace tessellon
