// publish with several pictures: `tessellon-cli publish A B C` publishes them
// one after the other in one job (app/publish/publish_pages.h), each a page of
// its own with the options given applying to every one. Each picture's lines
// are preceded by a line naming it; a picture that cannot be taken (missing,
// no picture, damaged) or whose resize or count is refused is named and
// skipped, and the others go on. A stop (SIGINT, SIGTERM) ends the picture
// under way and names those not started. The exit status is 0 only when every
// picture of every page was stored. With --dry-run each picture's plan is
// printed under its heading instead.

#ifndef TESSELLON_CLI_COMMANDS_PUBLISH_PAGES_COMMAND_H_
#define TESSELLON_CLI_COMMANDS_PUBLISH_PAGES_COMMAND_H_

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/publish/link_format.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_plan.h"
#include "cli/cli.h"
#include "imaging/strip_format.h"

namespace tessellon {

// The options of `publish`, read and checked once for every picture.
struct PublishChoices {
  std::string parts;  // --parts as given; empty: the count a drop proposes
  std::string width;  // --width, --height as given; empty: no resize
  std::string height;
  CutChoice cuts;
  LinkFormat linkFormat = LinkFormat::kHtml;
  std::optional<StripFormat> stripFormat;
  Text refreshHost;
  bool overwrite = false;
  bool dryRun = false;
  int jobs = kDefaultPublishJobs;
  NameMode names = NameMode::kOriginal;
};

// Publishes `pictures` (as given on the command line) as described above and
// returns the exit status.
int PublishPictures(CliContext& context, const std::vector<std::string>& pictures,
                    const PublishChoices& choices, std::stop_token stop);

// The progress line and the job's time line of publish (publish_command.cpp).
std::string ProgressLine(const PublishProgress& progress);
std::string JobTime(double seconds, bool allStored);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_PUBLISH_PAGES_COMMAND_H_
