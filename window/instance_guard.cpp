#include "window/instance_guard.h"

#include <utility>

namespace tessellon {

InstanceGuard::InstanceGuard(const std::string& lockName, const std::filesystem::path& folder)
    : lock_(lockName, folder), socketPath_(PictureHandover::SocketPath(lockName, folder)) {}

InstanceGuard::~InstanceGuard() { StopListening(); }

PictureHandover::Answer InstanceGuard::HandOver(const QString& picture, int waitMs) const {
  return PictureHandover::Offer(socketPath_, picture, waitMs);
}

bool InstanceGuard::Listen(PictureHandover::Taker take) {
  // Another copy's socket is not ours to take over.
  if (!IsFirstCopy()) return false;
  handover_ = std::make_unique<PictureHandover>(std::move(take));
  return handover_->Listen(socketPath_);
}

void InstanceGuard::StopListening() { handover_.reset(); }

}  // namespace tessellon
