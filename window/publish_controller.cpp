#include "window/publish_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "app/present/command_messages.h"
#include "app/present/publish_text.h"

namespace tessellon {

PublishController::PublishController(QObject* parent) : QObject(parent) {}

// The pool's destructor stops the job and waits for it; what it then posts is
// dropped, since the controller is gone.
PublishController::~PublishController() = default;

bool PublishController::Start(const QiniuClient& client, Job job) {
  if (running_) return false;
  running_ = true;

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
    const QString text = QString::fromUtf8(messages::kUploading) + QString::fromStdString(key) +
                         QStringLiteral("：%1%").arg(percent);
    onGuiThread([this, text] { emit progressed(text); });
  };
  observer.note = [this, onGuiThread](const PublishNote& note) {
    const QString shown = QString::fromStdString(PublishNoteText(note));
    onGuiThread([this, shown] { emit appended(shown); });
  };
  observer.jobProgress = [this, onGuiThread](const PublishProgress& progress) {
    onGuiThread([this, progress] { emit jobProgressed(progress); });
  };
  auto run = [this, onGuiThread, observer, client, job = std::move(job)](int,
                                                                         std::stop_token stop) {
    PublishJob limits;
    limits.jobs = job.jobs;
    limits.stop = stop;
    const PublishOutcome outcome =
        PublishPicture(client, job.picture, job.plan, job.workingFolder, observer, job.refreshHost,
                       job.regionCacheFile, limits);
    onGuiThread([this, outcome] { Finish(outcome); });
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

void PublishController::Finish(const PublishOutcome& outcome) {
  worker_->Wait();
  running_ = false;
  emit finished(outcome);
}

}  // namespace tessellon
