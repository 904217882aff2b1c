// Publishing several pictures in one job: one after the other, in the order
// given, each a page of its own (its own plan, its own PublishPicture and
// PublishOutcome), under one progress and one stop.
//
// The window (a drop, an open or a paste of several pictures, the command line
// `tessellon A B C`) and `tessellon-cli publish A B C` both run their job
// through PublishPages. A page is either a picture taken already, with the
// plan to carry out (the window's picture, as its box shows it), or a file the
// job reads when its turn comes: read as a drop reads it (ReadDroppedPicture,
// so the working folder is never emptied by the job: the window's working
// picture stays the one it shows), and planned by the caller's PagePlanner.
// Only one page's picture is held at a time.
//
// With more than one page, each page's notes are preceded by a heading note
// naming its picture. A picture that cannot be taken (missing, no picture,
// damaged) or that its planner refuses is named, with why, and skipped; the
// others go on. A stop (PublishJob::stop) ends the page under way as
// PublishPicture does and starts no further page: one note at the end names
// the pictures not started. With a single page the notes are exactly those of
// PublishPicture, nothing added.
//
// Blocking; the observer is called on the calling thread only, as for
// PublishPicture.

#ifndef TESSELLON_APP_PUBLISH_PUBLISH_PAGES_H_
#define TESSELLON_APP_PUBLISH_PUBLISH_PAGES_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/outcome/reason.h"
#include "app/publish/link_format.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_plan.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/working_picture.h"

namespace tessellon {

// One picture of the job.
struct PageSource {
  // The picture's file as given: it names the page in headings and notes.
  std::filesystem::path file;
  // Taken already: published as `plan` says, nothing read. Otherwise the job
  // reads `file` when the page's turn comes.
  std::optional<WorkingPicture> picture;
  PublishPlan plan;
  // Not kNone: known already not to be published (a taken picture found
  // damaged); named with this reason and skipped.
  Reason refused;
};

// Makes the plan of a picture the job has just read (`taken`: what reading it
// gave, with the proposed strip count). It may change the picture (a resize).
// Returns the plan, or nothing after writing into `notice` why the picture is
// not published (UTF-8, "\r\n" ends it; app/present words it). Called on the
// job's thread.
using PagePlanner = std::function<std::optional<PublishPlan>(
    WorkingPicture& picture, const DropOutcome& taken, std::string& notice)>;

// What became of one page.
enum class PageState {
  kPublished,   // its publish ran: see `outcome`
  kSkipped,     // not taken, or its plan refused by the planner: nothing sent
  kNotStarted,  // a stop came before its turn
};

struct PageResult {
  std::filesystem::path file;
  PageState state = PageState::kNotStarted;
  Reason skipped;      // kSkipped: why it was not taken (kNone: see `notice`)
  std::string notice;  // kSkipped by the planner: its words
  PublishPlan plan;    // kPublished: the plan carried out
  PublishOutcome outcome;
};

// True when the page was published and every picture of its plan was stored.
bool PageStored(const PageResult& page);

struct PagesOutcome {
  std::vector<PageResult> pages;  // in the order given
  bool cancelled = false;         // a stop ended the job early
  double seconds = 0;             // how long the whole job took
  // True when every page was published and stored whole.
  bool AllStored() const;
};

// What the job tells besides each publish's own notes.
struct PageNote {
  enum class Kind {
    kHeading,     // the notes that follow are of `file`'s page
    kSkipped,     // `file` was skipped: `reason` (not taken) or `notice`
    kNotStarted,  // a stop left `files` not started
  };
  Kind kind = Kind::kHeading;
  std::filesystem::path file;
  Reason reason;
  std::string notice;
  std::vector<std::filesystem::path> files;
};

// The progress of the whole job: the page under way (from 0; `pages` once all
// have ended) and that page's own progress.
struct PagesProgress {
  int page = 0;
  int pages = 0;
  PublishProgress current;
  // Of the whole job, from 0 to 1, never going back: the pages ended, each an
  // equal share, and of the one under way the bytes sent of its bytes (known
  // so far).
  double fraction = 0;
};

struct PagesObserver {
  // Each publish's per-picture progress and notes, as PublishPicture tells
  // them; its jobProgress is not called (see `progress`).
  PublishObserver publish;
  std::function<void(const PageNote& note)> page;
  std::function<void(const PagesProgress& progress)> progress;
  // After each page's publish, with the picture it published: where a page is
  // recorded (the page library).
  std::function<void(const WorkingPicture& picture, const PageResult& page)> pageEnded;
};

// Runs the job: the pages of `sources` in order, as described above. The
// arguments after `observer` are PublishPicture's, for every page.
PagesOutcome PublishPages(const QiniuClient& client, std::vector<PageSource> sources,
                          const PagePlanner& planner, const std::filesystem::path& workingFolder,
                          const PagesObserver& observer,
                          const Text& refreshHost = kDefaultRefreshHost,
                          const std::filesystem::path& regionCacheFile = {},
                          const PublishJob& job = {});

// The whole job as one PublishOutcome, for a caller that shows one (the
// window's status, clipboard and desktop notice): a single published page's
// outcome as it is; otherwise the counts, keys, links and lines of every page
// added up, the end the worst of theirs (a skipped page makes it kSomeFailed;
// a stop kCancelled), the last page's last link, and no strip sizes.
PublishOutcome CombinedOutcome(const PagesOutcome& pages);

// The choices the window publishes with, for the pictures after its first.
struct PageChoices {
  Text site;
  LinkFormat linkFormat = LinkFormat::kHtml;
  CutChoice cuts;
  std::optional<StripFormat> stripFormat;
  bool overwrite = false;
  NameMode names = NameMode::kOriginal;
};

// The planner of the window's later pictures: each is cut into the count its
// drop proposes (or, with a largest strip height chosen, the count that gives),
// never the count typed for the first, which was chosen for that picture alone.
PagePlanner ProposedCountPlanner(const PageChoices& choices);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_PUBLISH_PAGES_H_
