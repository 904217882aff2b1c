/*
 * Runs a list of pages one at a time. Each page is either a picture already taken with its plan,
 * or a file that is read and planned when its turn comes; it is then handed to PublishPicture with
 * a progress hook that folds its bytes into one job fraction. Results go into PagesOutcome::pages
 * by index, filled beforehand with each file, so pages never reached stay kNotStarted. A stop
 * breaks the loop and one note names the rest. `shown` is shared by reference between the loop and
 * each page's progress lambda, so the fraction told never drops.
 */
#include "app/publish/publish_pages.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tessellon {
namespace fs = std::filesystem;

// Every condition must hold: the publish ran, nothing failed, it was neither stopped nor damaged,
// at least one key was stored and none was left unstored.
bool PageStored(const PageResult& page) {
  const PublishOutcome& outcome = page.outcome;
  return page.state == PageState::kPublished && outcome.failed == 0 && !outcome.cancelled &&
         !outcome.damaged && !outcome.stored.empty() && outcome.notStored.empty();
}

bool PagesOutcome::AllStored() const {
  // An empty job is never all stored, although all_of over no pages alone would give true.
  return !pages.empty() && !cancelled && std::all_of(pages.begin(), pages.end(), PageStored);
}

namespace {

// The share of the job `page` of `pages` has reached with `current`.
double JobFraction(int page, int pages, const PublishProgress& current) {
  // Zero pages gives 0 rather than dividing by zero; page == pages, the closing call, gives
  // exactly 1.
  if (pages <= 0) return 0;
  if (page >= pages) return 1;
  // bytesAll when above 0, else the bytes known so far; with neither, the page under way adds
  // nothing.
  const std::int64_t all = current.bytesAll > 0 ? current.bytesAll : current.bytesKnown;
  const double part =
      all > 0
          ? std::clamp(static_cast<double>(current.bytesSent) / static_cast<double>(all), 0.0, 1.0)
          : 0.0;
  // Example: page 1 of 4 with 300 of 600 bytes sent gives (1 + 0.5) / 4 = 0.375.
  return (page + part) / pages;
}

void TellPage(const PagesObserver& observer, PageNote note) {
  if (observer.page) observer.page(note);
}

// Tells the job's progress; `shown` is the fraction told last, which it never
// goes below (while strips are still encoded, a page's bytes known grow).
void TellProgress(const PagesObserver& observer, int page, int pages,
                  const PublishProgress& current, double& shown) {
  if (!observer.progress) return;
  PagesProgress progress;
  progress.page = page;
  progress.pages = pages;
  progress.current = current;
  // Example: 80 bytes sent of 100 known gives a part of 0.8; once 400 are known it would fall to
  // 0.2, so the larger fraction told before is kept.
  shown = std::max(shown, JobFraction(page, pages, current));
  progress.fraction = shown;
  observer.progress(progress);
}

}  // namespace

PagesOutcome PublishPages(const QiniuClient& client, std::vector<PageSource> sources,
                          const PagePlanner& planner, const fs::path& workingFolder,
                          const PagesObserver& observer, const Text& refreshHost,
                          const fs::path& regionCacheFile, const PublishJob& job) {
  const auto start = std::chrono::steady_clock::now();
  const int pages = static_cast<int>(sources.size());
  const bool headings = pages > 1;
  PagesOutcome outcome;
  double shown = 0;  // the job's fraction told last
  // Pre-sizing keeps results in source order, and pages the loop never reaches keep the default
  // kNotStarted.
  outcome.pages.resize(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) outcome.pages[i].file = sources[i].file;

  std::size_t next = 0;
  for (; next < sources.size(); ++next) {
    // The first page's publish tells a stop before it as a publish does.
    if (next > 0 && job.stop.stop_requested()) break;
    PageSource& source = sources[next];
    PageResult& page = outcome.pages[next];
    const int index = static_cast<int>(next);
    // An empty progress at each page's start tells the fraction index / pages.
    TellProgress(observer, index, pages, PublishProgress(), shown);

    WorkingPicture picture;
    PublishPlan plan;
    if (source.picture) {
      // The picture is moved out of the by-value `sources`, so only this iteration's local holds
      // it.
      picture = std::move(*source.picture);
      plan = std::move(source.plan);
    } else if (source.refused.ok()) {
      DropOutcome taken = ReadDroppedPicture({source.file}, job.stop);
      // A stop while reading leaves `next` on this page, so it is named among those not started.
      if (taken.notice.code == ReasonCode::kStopped) break;
      if (!taken.picture || taken.damaged()) {
        // A read failure becomes the refusal, so the skip branch below names it with its reason.
        source.refused = taken.notice;
      } else {
        picture = std::move(*taken.picture);
        std::string notice;
        std::optional<PublishPlan> planned =
            planner ? planner(picture, taken, notice) : std::optional<PublishPlan>();
        if (planned) {
          plan = std::move(*planned);
        } else {
          page.state = PageState::kSkipped;
          page.notice = std::move(notice);
        }
      }
    }

    if (headings) {
      PageNote heading;
      heading.file = source.file;
      TellPage(observer, std::move(heading));
    }
    // Both skips meet here: a refusal (reason set) or the planner's (reason kNone, notice set).
    // The heading is told before the skip note.
    if (!source.refused.ok() || page.state == PageState::kSkipped) {
      page.state = PageState::kSkipped;
      page.skipped = source.refused;
      PageNote skipped;
      skipped.kind = PageNote::Kind::kSkipped;
      skipped.file = source.file;
      skipped.reason = page.skipped;
      skipped.notice = page.notice;
      TellPage(observer, std::move(skipped));
      continue;
    }

    // The page's own progress, as part of the job's.
    PublishObserver each = observer.publish;
    // Capturing `observer` and `shown` by reference holds only because PublishPicture blocks
    // inside this iteration.
    each.jobProgress = [&observer, index, pages, &shown](const PublishProgress& progress) {
      TellProgress(observer, index, pages, progress, shown);
    };
    page.outcome = PublishPicture(client, picture, plan, workingFolder, each, refreshHost,
                                  regionCacheFile, job);
    page.plan = std::move(plan);
    page.state = PageState::kPublished;
    if (observer.pageEnded) observer.pageEnded(picture, page);
    if (page.outcome.cancelled) {
      // This page did run, so it is counted past and not named as not started.
      ++next;
      break;
    }
  }

  if (next < sources.size()) {
    outcome.cancelled = true;
    PageNote notStarted;
    notStarted.kind = PageNote::Kind::kNotStarted;
    for (std::size_t i = next; i < sources.size(); ++i) notStarted.files.push_back(sources[i].file);
    TellPage(observer, std::move(notStarted));
  }
  // A stop that PublishPicture itself handled, such as one before the first page, is caught here.
  for (const PageResult& page : outcome.pages) outcome.cancelled |= page.outcome.cancelled;
  // page == pages makes this final fraction exactly 1.
  TellProgress(observer, pages, pages, PublishProgress(), shown);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

PublishOutcome CombinedOutcome(const PagesOutcome& pages) {
  const std::size_t published = static_cast<std::size_t>(
      std::count_if(pages.pages.begin(), pages.pages.end(),
                    [](const PageResult& page) { return page.state == PageState::kPublished; }));
  // A lone published page is returned unchanged, keeping its own end and strip sizes.
  if (pages.pages.size() == 1 && published == 1) return pages.pages.front().outcome;
  PublishOutcome all;
  bool someFailed = false;
  bool someSent = false;
  for (const PageResult& page : pages.pages) {
    // Skipped pages count as failures; pages never started do not.
    if (page.state == PageState::kSkipped) someFailed = true;
    if (page.state != PageState::kPublished) continue;
    const PublishOutcome& one = page.outcome;
    all.uploaded += one.uploaded;
    all.failed += one.failed;
    all.copyOutput |= one.copyOutput;
    if (one.lastLink) all.lastLink = one.lastLink;
    all.stored.insert(all.stored.end(), one.stored.begin(), one.stored.end());
    all.notStored.insert(all.notStored.end(), one.notStored.begin(), one.notStored.end());
    all.replaced.insert(all.replaced.end(), one.replaced.begin(), one.replaced.end());
    all.storedLinks.insert(all.storedLinks.end(), one.storedLinks.begin(), one.storedLinks.end());
    all.storedLines += one.storedLines;
    if (!one.region.empty()) all.region = one.region;
    all.peakHeldStrips = std::max(all.peakHeldStrips, one.peakHeldStrips);
    // A whole picture's publish leaves `end` kNone when it was stored.
    someSent |= !one.stored.empty() || one.failed > 0;
    someFailed |= !PageStored(page);
  }
  all.cancelled = pages.cancelled;
  all.seconds = pages.seconds;
  // Order matters: a stop outranks nothing sent, which outranks failures.
  all.end = all.cancelled ? PublishEnd::kCancelled
            : !someSent   ? PublishEnd::kNone
            : someFailed  ? PublishEnd::kSomeFailed
                          : PublishEnd::kDone;
  return all;
}

PagePlanner ProposedCountPlanner(const PageChoices& choices) {
  return [choices](WorkingPicture& picture, const DropOutcome& taken,
                   std::string&) -> std::optional<PublishPlan> {
    // The count is the one the drop proposed; `notice` is never written, so any refusal travels in
    // the plan's own refusal.
    PublishPlan plan =
        MakePublishPlan(picture, std::to_string(taken.sliceCount), choices.site, choices.linkFormat,
                        choices.cuts, choices.stripFormat, choices.names);
    plan.overwrite = choices.overwrite;
    return plan;
  };
}

}  // namespace tessellon
