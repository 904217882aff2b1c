// The working picture's CutProfile computed off the GUI thread, so that smart
// cuts cost the window no frozen moment: ComputeCutProfile decodes the whole
// picture and passes over its pixels, most of a second for a very long one.
//
// Each Compute starts a worker thread of its own and abandons the one before;
// only the profile of the latest request arrives, through Computed on the GUI
// thread. An abandoned worker cannot be stopped early (the profile is one
// call): it runs to its end and its result is dropped. The object is created,
// used and destroyed on the GUI thread; its destructor joins every worker.

#ifndef TESSELLON_WINDOW_CUT_PROFILE_WORKER_H_
#define TESSELLON_WINDOW_CUT_PROFILE_WORKER_H_

#include <QObject>
#include <cstdint>
#include <memory>

#include "codec/text.h"
#include "imaging/cut_profile.h"
#include "window/latest_request_threads.h"

namespace tessellon {

class CutProfileWorker : public QObject {
  Q_OBJECT

 public:
  explicit CutProfileWorker(QObject* parent = nullptr);
  ~CutProfileWorker() override;

  CutProfileWorker(const CutProfileWorker&) = delete;
  CutProfileWorker& operator=(const CutProfileWorker&) = delete;

  // Starts computing the profile of `picture` (an encoded file's bytes, shared
  // with the caller, never copied); Computed follows once it is ready. A
  // request still running is abandoned.
  void Compute(std::shared_ptr<const Bytes> picture);
  // Abandons the request running, if any: nothing more is delivered.
  void Cancel();

  // True from a Compute until its result has been delivered or it was abandoned.
  bool IsBusy() const { return threads_.IsBusy(); }
  // Runs the GUI thread's events until the latest request is delivered, or
  // `timeoutMs` has passed; false on the time-out.
  bool WaitUntilDone(int timeoutMs = 60000);

 signals:
  // The profile of the latest request; an empty one (0 x 0) when the picture
  // does not decode, as ComputeCutProfile gives it.
  void Computed(std::shared_ptr<const CutProfile> profile);

 private:
  void Deliver(std::uint64_t request, std::shared_ptr<const CutProfile> profile);

  LatestRequestThreads threads_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CUT_PROFILE_WORKER_H_
