/*
 * Publishes a list of picture paths as one multi-page job. Each path becomes a PageSource, and
 * PlanPage is handed to PublishPages as the planner, so every picture gets the same resize, count
 * and format choices. A dry run returns before the account check and prints plans through
 * DescribePages instead. Observer callbacks print notes as they arrive, draw a carriage-return
 * progress line only on a terminal stderr, gather strip-size lines and record each ended page in
 * the library file. The exit status reflects cancellation and whether every page was stored.
 */
#include "cli/commands/publish_pages_command.h"

#include "app/pages/known_objects.h"
#include "app/pages/page_of_publish.h"
#include "app/present/command_messages.h"
#include "app/present/console_text.h"
#include "app/present/library_text.h"
#include "app/present/pages_text.h"
#include "app/present/plan_description.h"
#include "app/present/publish_text.h"
#include "app/present/strip_size_summary.h"
#include "app/present/workspace_text.h"
#include "app/publish/publish_pages.h"
#include "app/workspace/resize_command.h"
#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"
#include "platform/temporary_folder.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace fs = std::filesystem;
namespace {

// Resizes `picture` when asked and makes its plan with the options given; the
// notice why not otherwise.
std::optional<PublishPlan> PlanPage(const PublishChoices& choices, const fs::path& workingFolder,
                                    const Text& site, WorkingPicture& picture,
                                    const DropOutcome& taken, std::string& notice) {
  // The count starts as the one the drop proposed, is replaced by the resized picture's count
  // after a resize, and is overridden by --parts; it stays text so MakePublishPlan judges it.
  std::string sliceCount = std::to_string(taken.sliceCount);
  if (!choices.width.empty()) {
    // Width alone keeps the proportions; width and height together resize freely, so --width 800
    // gives kProportional.
    ResizeOutcome resized = ResizeWorkingPicture(
        picture, choices.height.empty() ? ResizeMode::kProportional : ResizeMode::kFree,
        choices.width, choices.height, workingFolder);
    if (!resized.resized) {
      notice = messages::kResizeRefused + ResizeRefusalText(resized.refusal);
      return std::nullopt;
    }
    sliceCount = std::to_string(resized.sliceCount);
  }
  // --parts wins even after a resize has proposed its own count.
  if (!choices.parts.empty()) sliceCount = choices.parts;
  PublishPlan plan = MakePublishPlan(picture, sliceCount, site, choices.linkFormat, choices.cuts,
                                     choices.stripFormat, choices.names);
  // Overwrite is not an input of MakePublishPlan, so it is set on the finished plan.
  plan.overwrite = choices.overwrite;
  return plan;
}

// --dry-run: every picture's plan under its heading; nothing is sent.
int DescribePages(CliContext& context, const std::vector<std::string>& pictures,
                  const PublishChoices& choices, const fs::path& workingFolder) {
  bool allPlanned = true;
  for (const std::string& path : pictures) {
    PageNote heading;
    heading.file = PathFromUtf8(path);
    context.out << ConsoleText(PageNoteText(heading));
    DropOutcome taken = ReadDroppedPicture({PathFromUtf8(path)});
    std::string notice;
    std::optional<PublishPlan> plan;
    // Only a picture that was taken and is not damaged is planned; otherwise `plan` stays empty
    // and the picture is skipped.
    if (taken.picture && !taken.damaged()) {
      plan = PlanPage(choices, workingFolder, context.settings.site, *taken.picture, taken, notice);
    }
    if (!plan) {
      PageNote skipped;
      skipped.kind = PageNote::Kind::kSkipped;
      skipped.file = heading.file;
      // A picture that could not be taken carries the drop's reason; a refused resize leaves the
      // reason empty and says why through `notice`.
      skipped.reason = taken.picture && !taken.damaged() ? Reason() : taken.notice;
      skipped.notice = notice;
      context.out << ConsoleText(PageNoteText(skipped));
      allPlanned = false;
      continue;
    }
    context.out << DescribePlan(*plan);
    // A plan that was made but carries a refusal is still printed, yet it makes the exit status a
    // failure.
    allPlanned = allPlanned && plan->refusal.ok();
  }
  return allPlanned ? kExitSuccess : kExitFailure;
}

}  // namespace

int PublishPictures(CliContext& context, const std::vector<std::string>& pictures,
                    const PublishChoices& choices, std::stop_token stop) {
  // The scratch folder holds `workingFolder`, which resizes write into; an empty path means it
  // could not be made.
  TemporaryFolder scratch("tessellon-publish");
  if (scratch.path().empty()) {
    context.err << "tessellon-cli publish: 无法创建临时文件夹\n";
    return kExitFailure;
  }
  const fs::path workingFolder = scratch.path() / "temp";
  if (choices.dryRun) return DescribePages(context, pictures, choices, workingFolder);
  // The account is checked only for a real publish, after the dry-run return.
  if (!CheckAccount(context, "publish", true)) return kExitFailure;  // nothing is sent

  std::vector<PageSource> sources;
  for (const std::string& path : pictures) {
    PageSource source;
    source.file = PathFromUtf8(path);
    sources.push_back(std::move(source));
  }
  const Text site = context.settings.site;
  // Captures by reference; this is valid because PublishPages runs and returns within this scope.
  PagePlanner planner = [&choices, &workingFolder, &site](WorkingPicture& picture,
                                                          const DropOutcome& taken,
                                                          std::string& notice) {
    return PlanPage(choices, workingFolder, site, picture, taken, notice);
  };

  PagesObserver observer;
  observer.publish.note = [&context](const PublishNote& note) {
    context.out << ConsoleText(PublishNoteText(note));
    context.out.flush();
  };
  observer.page = [&context](const PageNote& note) {
    context.out << ConsoleText(PageNoteText(note));
    context.out.flush();
  };
  bool progressShown = false;
  // Without a terminal no progress callback is set, so `progressShown` stays false.
  if (context.errIsTerminal) {
    observer.progress = [&context, &progressShown](const PagesProgress& progress) {
      context.err << "\r" << PagesProgressPrefix(progress) << ProgressLine(progress.current);
      context.err.flush();
      progressShown = true;
    };
  }
  // Each picture's strip sizes, as a publish of it alone tells them.
  std::string sizes;
  // Each page is recorded in the page library as it ends; a library that
  // cannot be used is told once.
  bool libraryTold = false;
  observer.pageEnded = [&](const WorkingPicture& picture, const PageResult& page) {
    // Sizes are gathered only when progress is shown or a strip format was chosen for the page.
    if (page.outcome.sizes && (progressShown || page.plan.format)) {
      sizes += Utf8FromPath(page.file.filename()) + "：" + StripSizeSummary(*page.outcome.sizes);
    }
    std::int64_t id = 0;
    const LibraryStatus recorded =
        RecordPageOfPublish(context.libraryFile, picture, page.plan,
                            {choices.cuts, choices.linkFormat, NameModeName(choices.names)},
                            context.settings.bucket, context.settings.site, page.outcome, &id);
    // A library that cannot be written is reported once, and publishing goes on.
    if (!recorded.ok() && !libraryTold) {
      context.err << ConsoleText(PageNotRecordedText(recorded, context.libraryFile));
      libraryTold = true;
    }
  };
  PublishJob job;
  job.stop = stop;
  job.jobs = choices.jobs;
  // Content naming passes in the bucket's known objects so PublishPages can use their etags.
  if (choices.names == NameMode::kContent) {
    job.knownEtag = KnownObjectsOf(context.libraryFile, context.settings.bucket);
  }
  const PagesOutcome outcome =
      PublishPages(context.client, std::move(sources), planner, workingFolder, observer,
                   choices.refreshHost, context.regionCacheFile, job);
  // The newline ends the progress line that "\r" kept rewriting.
  if (progressShown) context.err << "\n" << JobTime(outcome.seconds, outcome.AllStored()) << "\n";
  context.err << ConsoleText(sizes);
  // Cancellation is reported before the stored pages are counted and returns a failure.
  if (outcome.cancelled) {
    context.err << "tessellon-cli publish: 已取消\n";
    return kExitFailure;
  }
  int notStored = 0;
  // Each page not fully stored counts once; the message uses the number of pictures given as the
  // total.
  for (const PageResult& page : outcome.pages) notStored += PageStored(page) ? 0 : 1;
  if (notStored > 0) {
    context.err << "tessellon-cli publish: " << pictures.size() << " 张图片中有 " << notStored
                << " 张没有全部上传\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace tessellon
