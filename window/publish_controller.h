// PublishController: runs one publish job (PublishPages: the window's picture,
// then the pictures dropped with it, each a publish of its own) off the GUI thread
// for the window, and brings what the job tells back to the GUI thread as Qt
// signals: the file under way (and how many pictures failed so far), the
// lines and notices, the job's progress, and its outcome at the end. The
// window asks it to start, to stop and whether a job runs; it keeps the last
// job's plan, what that job left to send again (RetryPlan, for a job of one
// picture only) and what it told. The job runs on a
// one-worker WorkerPool of the job engine, whose stop token is the job's stop (PublishJob::stop).
//
// The controller lives on the GUI thread, and every operation and every signal
// is for that thread. The job works on its own copy of the client given to
// Start, so the window's client never changes under it.

#ifndef TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_
#define TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/page_of_publish.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_pages.h"
#include "engine/worker_pool.h"
#include "storage/qiniu_client.h"

namespace tessellon {

class PublishController : public QObject {
  Q_OBJECT

 public:
  explicit PublishController(QObject* parent = nullptr);
  PublishController(const PublishController&) = delete;
  PublishController& operator=(const PublishController&) = delete;
  // Stops a job that still runs and waits for it; no signal follows.
  ~PublishController() override;

  // What a job needs besides the client: the picture and its plan (copied, so
  // the window may change its own meanwhile; a retry's plan marks the pictures
  // stored before, see publish_retry.h), where strips are written, where
  // replaced links are refreshed, where region answers are kept, and how many
  // strips are sent at once. The page is recorded in the page library
  // `libraryFile` (none when empty) on the job's thread once the job has
  // ended, with the choices and the site as typed; a page that cannot be
  // recorded is told by one line appended after `finished`.
  struct Job {
    WorkingPicture picture;
    PublishPlan plan;
    std::filesystem::path workingFolder;
    Text refreshHost;
    std::filesystem::path regionCacheFile;
    int jobs = kDefaultPublishJobs;
    // The file `picture` was taken from, naming its page among several.
    std::filesystem::path pictureFile;
    // Not kNone: `picture` is not sent (found damaged), and is named so; the
    // pictures after it still are.
    Reason pictureRefused;
    // The pictures dropped with it, published after it in the same job, each
    // with the count its drop proposes (ProposedCountPlanner) and `later`.
    std::vector<std::filesystem::path> queued;
    PageChoices later;
    std::filesystem::path libraryFile;
    RecordedChoices pageChoices;
    Text site;
  };

  // Starts `job` with a copy of `client` unless a job runs (then false and
  // nothing happens). `finished` is emitted once it has ended, stopped or not.
  bool Start(const QiniuClient& client, Job job);

  // Asks the running job to stop: the requests under way end within about a
  // second, and what was stored is still reported. False when no job runs or
  // a stop was already asked.
  bool Stop();

  // True from Start until `finished` has been emitted.
  bool running() const { return running_; }

  // Runs the GUI thread's events until no job runs (for closing and tests).
  void Wait();

  // The plan of the running job, or of the last one once it has ended (a
  // retry's too: the whole page's). Without items before the first job.
  const PublishPlan& plan() const { return plan_; }
  // What the last job left to send again (RetryPlan), from `finished` until
  // the next Start; nothing when it left nothing, or while a job runs.
  const std::optional<PublishPlan>& left() const { return left_; }
  // Everything the running or last job appended, as `appended` gave it.
  const QString& told() const { return told_; }
  // What became of each page of the last job, from `finished` until the next
  // Start (the outcome `finished` carries adds them up).
  const PagesOutcome& pages() const { return pages_; }

 signals:
  // The file under way and its percentage sent.
  void progressed(const QString& status);
  // A line or a notice for the output box (CR LF ends it).
  void appended(const QString& text);
  // The whole job's progress.
  void jobProgressed(const tessellon::PagesProgress& progress);
  // The job has ended.
  void finished(const tessellon::PublishOutcome& outcome);

 private:
  // On the GUI thread, once the job's thread has ended.
  void Finish(const PagesOutcome& pages, std::optional<PublishPlan> left);
  // Emits `progressed` with the file under way and the failures so far.
  void TellProgress();

  std::unique_ptr<WorkerPool> worker_;  // the running job's; a pool stops once, so one per job
  bool running_ = false;
  PublishPlan plan_;
  std::optional<PublishPlan> left_;
  PagesOutcome pages_;
  QString told_;
  // The page the last job recorded (0: none): a retry's page, which holds
  // the whole page again, takes its place in the library.
  std::int64_t recordedPage_ = 0;
  // The running job's progress as the status shows it, on the GUI thread.
  std::string key_;       // the file under way
  int percent_ = 0;       // of it sent
  int failed_ = 0;        // pictures not stored so far
  int page_ = 0;          // the page under way
  int failedBefore_ = 0;  // pictures not stored by the pages before it
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_
