#include "window/publish_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "app/pages/known_objects.h"
#include "app/pages/page_of_publish.h"
#include "app/pages/picture_digest.h"
#include "app/present/library_text.h"
#include "app/present/pages_text.h"
#include "app/present/publish_text.h"
#include "app/publish/publish_retry.h"

namespace tessellon {

PublishController::PublishController(QObject* parent) : QObject(parent) {}

// The pool's destructor stops the job and waits for it; what it then posts is
// dropped, since the controller is gone.
PublishController::~PublishController() = default;

bool PublishController::Start(const QiniuClient& client, Job job) {
  if (running_) return false;
  running_ = true;
  plan_ = job.plan;
  left_.reset();
  pages_ = PagesOutcome();
  told_.clear();
  key_.clear();
  percent_ = 0;
  failed_ = 0;
  page_ = 0;
  failedBefore_ = 0;

  // Everything the job tells reaches the GUI thread as a queued call, dropped
  // when the controller is gone.
  QPointer<PublishController> self(this);
  auto onGuiThread = [self](std::function<void()> work) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, work = std::move(work)] {
          if (self) work();
        },
        Qt::QueuedConnection);
  };
  PagesObserver observer;
  observer.publish.progress = [this, onGuiThread](const std::string& key, std::int32_t percent) {
    onGuiThread([this, key, percent] {
      key_ = key;
      percent_ = percent;
      TellProgress();
    });
  };
  auto tell = [this, onGuiThread](const std::string& text) {
    const QString shown = QString::fromStdString(text);
    onGuiThread([this, shown] {
      told_ += shown;
      emit appended(shown);
    });
  };
  observer.publish.note = [tell](const PublishNote& note) { tell(PublishNoteText(note)); };
  observer.page = [tell](const PageNote& note) { tell(PageNoteText(note)); };
  observer.progress = [this, onGuiThread](const PagesProgress& progress) {
    onGuiThread([this, progress] {
      emit jobProgressed(progress);
      // Failures count over the whole job: a new page adds to the earlier ones.
      if (progress.page != page_) {
        failedBefore_ = failed_;
        page_ = progress.page;
      }
      // A failure is said at once, not only with the next file's progress.
      const int failed = failedBefore_ + progress.current.stripsFailed;
      if (failed != failed_) {
        failed_ = failed;
        TellProgress();
      }
    });
  };
  const std::int64_t replaces = job.plan.storedBefore.empty() ? 0 : recordedPage_;
  auto run = [this, onGuiThread, observer, client, replaces, job = std::move(job)](
                 int, std::stop_token stop) {
    PublishJob limits;
    limits.jobs = job.jobs;
    if (job.plan.names == NameMode::kContent) {
      limits.knownEtag = KnownObjectsOf(job.libraryFile, client.bucket());
    }
    limits.stop = stop;
    std::vector<PageSource> sources;
    PageSource first;
    first.file = job.pictureFile;
    first.picture = job.picture;
    first.plan = job.plan;
    first.refused = job.pictureRefused;
    sources.push_back(std::move(first));
    for (const std::filesystem::path& file : job.queued) {
      PageSource later;
      later.file = file;
      sources.push_back(std::move(later));
    }
    // Each page is recorded here, off the GUI thread, as it ends; the window
    // is told what came of it. The first picture's marks are found beside
    // its uploads; a later picture's when its page is recorded.
    std::optional<PictureDigest> digest;
    if (!job.libraryFile.empty()) digest.emplace(job.picture, job.plan);
    std::int64_t firstPage = 0;
    bool firstEnded = false;
    QString notRecorded;
    PagesObserver recording = observer;
    if (!job.libraryFile.empty()) {
      recording.pageEnded = [&](const WorkingPicture& picture, const PageResult& result) {
        const bool isFirst = !firstEnded && result.file == job.pictureFile;
        firstEnded = true;
        RecordedChoices choices = job.pageChoices;
        choices.names = NameModeName(result.plan.names);
        std::int64_t page = 0;
        const LibraryStatus recorded = RecordPageOfPublish(
            job.libraryFile, picture, result.plan, choices, client.bucket(), job.site,
            result.outcome, &page, isFirst ? replaces : 0, isFirst ? &digest->Marks() : nullptr);
        if (isFirst) firstPage = page;
        if (!recorded.ok() && notRecorded.isEmpty()) {
          notRecorded = QString::fromStdString(PageNotRecordedText(recorded, job.libraryFile));
        }
      };
    }
    PagesOutcome pages =
        PublishPages(client, std::move(sources), ProposedCountPlanner(job.later), job.workingFolder,
                     recording, job.refreshHost, job.regionCacheFile, limits);
    // 重传 sends again what a job of one picture left; a job of several is
    // published again whole.
    std::optional<PublishPlan> left;
    if (pages.pages.size() == 1 && pages.pages.front().state == PageState::kPublished) {
      left = RetryPlan(job.plan, pages.pages.front().outcome);
    }
    onGuiThread([this, pages = std::move(pages), left = std::move(left), firstPage, notRecorded] {
      if (firstPage != 0) recordedPage_ = firstPage;
      Finish(pages, left);
      if (!notRecorded.isEmpty()) emit appended(notRecorded);
    });
  };
  worker_ = std::make_unique<WorkerPool>();
  // Without a thread to be had, the job runs here, and the window waits for it.
  if (worker_->Start(1, run) == 0) run(0, worker_->Token());
  return true;
}

bool PublishController::Stop() {
  if (!running_ || worker_->StopRequested()) return false;
  worker_->RequestStop();
  return true;
}

void PublishController::Wait() {
  while (running_) {
    // The job's last message finishes it on this thread.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

void PublishController::TellProgress() {
  emit progressed(QString::fromStdString(UploadingStatusText(key_, percent_, failed_)));
}

void PublishController::Finish(const PagesOutcome& pages, std::optional<PublishPlan> left) {
  worker_->Wait();
  running_ = false;
  left_ = std::move(left);
  pages_ = pages;
  emit finished(CombinedOutcome(pages_));
}

}  // namespace tessellon
