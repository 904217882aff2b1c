// PublishController: runs one publish job (PublishPicture) off the GUI thread
// for the window, and brings what the job tells back to the GUI thread as Qt
// signals: the file under way, the lines and notices, the job's progress, and
// its outcome at the end. The window asks it to start, to stop and whether a
// job runs; it owns no thread of its own.
//
// The controller lives on the GUI thread, and every operation and every signal
// is for that thread. The client given to Start is lent to the job until
// `finished` is emitted: the window must not touch it meanwhile. While a job
// runs the client carries the controller's stop flag; the client's own options
// come back before `finished` is emitted.

#ifndef TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_
#define TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_

#include <QObject>
#include <QString>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/publish/publish_command.h"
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
  // the window may change its own meanwhile), where strips are written, where
  // replaced links are refreshed, where region answers are kept, and how many
  // strips are sent at once.
  struct Job {
    WorkingPicture picture;
    PublishPlan plan;
    std::filesystem::path workingFolder;
    Text refreshHost;
    std::filesystem::path regionCacheFile;
    int jobs = kDefaultPublishJobs;
  };

  // Starts `job` with `client` unless a job runs (then false and nothing
  // happens). `finished` is emitted once it has ended, stopped or not.
  bool Start(QiniuClient& client, Job job);

  // Asks the running job to stop: the requests under way end within about a
  // second, and what was stored is still reported. False when no job runs or
  // a stop was already asked.
  bool Stop();

  // True from Start until `finished` has been emitted.
  bool running() const { return running_; }

  // Runs the GUI thread's events until no job runs (for closing and tests).
  void Wait();

 signals:
  // The file under way and its percentage sent.
  void progressed(const QString& status);
  // A line or a notice for the output box (CR LF ends it).
  void appended(const QString& text);
  // The whole job's progress.
  void jobProgressed(const tessellon::PublishProgress& progress);
  // The job has ended; the client is the window's again.
  void finished(const tessellon::PublishOutcome& outcome);

 private:
  // On the GUI thread, once the job's thread has ended.
  void Finish(const PublishOutcome& outcome);

  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  QiniuClient* client_ = nullptr;
  ConnectionOptions clientOptions_;  // the client's options from before the job
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_
