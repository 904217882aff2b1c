#include "window/publish_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "app/present/command_messages.h"

namespace tessellon {

PublishController::PublishController(QObject* parent) : QObject(parent) {}

PublishController::~PublishController() {
  if (!worker_.joinable()) return;
  stop_ = true;
  worker_.join();
  if (client_ != nullptr) client_->SetConnectionOptions(clientOptions_);
}

bool PublishController::Start(QiniuClient& client, Job job) {
  if (running_) return false;
  running_ = true;
  client_ = &client;
  stop_ = false;
  clientOptions_ = client.connection();
  ConnectionOptions options = clientOptions_;
  options.cancel = &stop_;
  client.SetConnectionOptions(options);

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
  observer.append = [this, onGuiThread](const std::string& text) {
    const QString shown = QString::fromStdString(text);
    onGuiThread([this, shown] { emit appended(shown); });
  };
  observer.jobProgress = [this, onGuiThread](const PublishProgress& progress) {
    onGuiThread([this, progress] { emit jobProgressed(progress); });
  };
  worker_ = std::thread([this, onGuiThread, observer, job = std::move(job)] {
    PublishJob limits;
    limits.jobs = job.jobs;
    const PublishOutcome outcome =
        PublishPicture(*client_, job.picture, job.plan, job.workingFolder, observer,
                       job.refreshHost, job.regionCacheFile, limits);
    onGuiThread([this, outcome] { Finish(outcome); });
  });
  return true;
}

bool PublishController::Stop() {
  if (!running_ || stop_) return false;
  stop_ = true;
  return true;
}

void PublishController::Wait() {
  while (running_) {
    // The job's last message finishes it on this thread.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

void PublishController::Finish(const PublishOutcome& outcome) {
  if (worker_.joinable()) worker_.join();
  client_->SetConnectionOptions(clientOptions_);
  client_ = nullptr;
  running_ = false;
  emit finished(outcome);
}

}  // namespace tessellon
