#include "window/publish_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "app/pages/picture_digest.h"
#include "app/present/library_text.h"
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
  told_.clear();
  key_.clear();
  percent_ = 0;
  failed_ = 0;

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
  PublishObserver observer;
  observer.progress = [this, onGuiThread](const std::string& key, std::int32_t percent) {
    onGuiThread([this, key, percent] {
      key_ = key;
      percent_ = percent;
      TellProgress();
    });
  };
  observer.note = [this, onGuiThread](const PublishNote& note) {
    const QString shown = QString::fromStdString(PublishNoteText(note));
    onGuiThread([this, shown] {
      told_ += shown;
      emit appended(shown);
    });
  };
  observer.jobProgress = [this, onGuiThread](const PublishProgress& progress) {
    onGuiThread([this, progress] {
      emit jobProgressed(progress);
      // A failure is said at once, not only with the next file's progress.
      if (progress.stripsFailed != failed_) {
        failed_ = progress.stripsFailed;
        TellProgress();
      }
    });
  };
  const std::int64_t replaces = job.plan.storedBefore.empty() ? 0 : recordedPage_;
  auto run = [this, onGuiThread, observer, client, replaces, job = std::move(job)](
                 int, std::stop_token stop) {
    PublishJob limits;
    limits.jobs = job.jobs;
    limits.stop = stop;
    // The picture's digest for its page, hashed beside the uploads.
    std::optional<PictureDigest> digest;
    if (!job.libraryFile.empty()) digest.emplace(job.picture);
    const PublishOutcome outcome =
        PublishPicture(client, job.picture, job.plan, job.workingFolder, observer, job.refreshHost,
                       job.regionCacheFile, limits);
    std::optional<PublishPlan> left = RetryPlan(job.plan, outcome);
    // Recorded here, off the GUI thread; the window is told what came of it.
    std::int64_t page = 0;
    QString notRecorded;
    if (!job.libraryFile.empty()) {
      const LibraryStatus recorded =
          RecordPageOfPublish(job.libraryFile, job.picture, job.plan, job.pageChoices,
                              client.bucket(), job.site, outcome, &page, replaces, digest->Hex());
      if (!recorded.ok()) {
        notRecorded = QString::fromStdString(PageNotRecordedText(recorded, job.libraryFile));
      }
    }
    onGuiThread([this, outcome, left = std::move(left), page, notRecorded] {
      if (page != 0) recordedPage_ = page;
      Finish(outcome, left);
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

void PublishController::Finish(const PublishOutcome& outcome, std::optional<PublishPlan> left) {
  worker_->Wait();
  running_ = false;
  left_ = std::move(left);
  emit finished(outcome);
}

}  // namespace tessellon
