// InstanceGuard: keeps the program to one running copy per user, and passes
// on the picture of a later start instead of losing it.
//
// The guard acquires the single-instance lock (SingleInstanceLock). In the
// copy holding it, it listens for pictures later starts hand over
// (PictureHandover) while the window runs; in a later copy it offers the
// picture that copy was started with to the running one. The hand-over socket
// lives beside the lock file and is only ever listened on by the lock holder.
//
// Everything is called on the GUI thread.

#ifndef TESSELLON_WINDOW_INSTANCE_GUARD_H_
#define TESSELLON_WINDOW_INSTANCE_GUARD_H_

#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/single_instance.h"
#include "window/picture_handover.h"

namespace tessellon {

class InstanceGuard {
 public:
  // Acquires the lock `lockName` in `folder` (empty: the user's runtime
  // folder). Holds it until destroyed.
  InstanceGuard(const std::string& lockName, const std::filesystem::path& folder);
  // Stops listening, so the socket file is gone before the lock is released.
  ~InstanceGuard();

  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // False only when another live copy holds the lock.
  bool IsFirstCopy() const { return lock_.IsFirstInstance(); }

  // A later copy's side: offers `picture` (an absolute path) to the running
  // copy and waits up to `waitMs` for its answer, running this thread's events
  // meanwhile. Its answer (see PictureHandover::Offer); kTaken only when the
  // running copy took it.
  PictureHandover::Answer HandOver(const QString& picture, int waitMs) const;

  // The first copy's side: listens for pictures handed over and asks `take`
  // about each. Only while IsFirstCopy(). False when it cannot listen; the
  // program then runs on without hand-over.
  bool Listen(PictureHandover::Taker take);
  // Stops listening; the lock stays held. Harmless when not listening.
  void StopListening();

 private:
  SingleInstanceLock lock_;
  const QString socketPath_;
  std::unique_ptr<PictureHandover> handover_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_INSTANCE_GUARD_H_
