// Announcing a finished upload on Windows: the taskbar's request for attention
// (QApplication::alert). The desktop notification of the other systems goes
// over the session D-Bus, which Windows has not.

#include <QApplication>
#include <QWidget>

#include "window/job_notifier.h"

namespace tessellon {

void AnnounceFinishedJob(QWidget* window, const FinishedJob&) {
  if (window != nullptr) QApplication::alert(window);
}

}  // namespace tessellon
