// PublishController: runs one publish job (PublishPicture) off the GUI thread
// for the window, and brings what the job tells back to the GUI thread as Qt
// signals: the file under way, the lines and notices, the job's progress, and
// its outcome at the end. The window asks it to start, to stop and whether a
// job runs. The job runs on a one-worker WorkerPool of the job engine, whose
// stop token is the job's stop (PublishJob::stop).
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

#include "app/publish/publish_command.h"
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

 signals:
  // The file under way and its percentage sent.
  void progressed(const QString& status);
  // A line or a notice for the output box (CR LF ends it).
  void appended(const QString& text);
  // The whole job's progress.
  void jobProgressed(const tessellon::PublishProgress& progress);
  // The job has ended.
  void finished(const tessellon::PublishOutcome& outcome);

 private:
  // On the GUI thread, once the job's thread has ended.
  void Finish(const PublishOutcome& outcome);

  std::unique_ptr<WorkerPool> worker_;  // the running job's; a pool stops once, so one per job
  bool running_ = false;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PUBLISH_CONTROLLER_H_
