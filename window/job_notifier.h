// Announcing a finished upload on the desktop, for a window that is not in
// front: a notification through the freedesktop notification service
// (org.freedesktop.Notifications on the session D-Bus) or, where there is
// none, the taskbar's request for attention (QApplication::alert).
//
// Nothing waits for the service: the call goes out and its answer comes back
// through the event loop. Without a session bus nothing is even tried: the
// flash comes at once. Windows has no session bus: there the flash is all.
// GUI thread only.

#ifndef TESSELLON_WINDOW_JOB_NOTIFIER_H_
#define TESSELLON_WINDOW_JOB_NOTIFIER_H_

#ifndef _WIN32
#include <QDBusConnection>
#endif
#include <QString>
#include <functional>

#include "app/present/job_notice.h"

class QObject;
class QWidget;

namespace tessellon {

#ifndef _WIN32

// The session bus, when the environment names one (DBUS_SESSION_BUS_ADDRESS,
// or the socket "bus" in the user's runtime folder); a connection that is not
// connected otherwise, so that no bus is ever started for a notification.
QDBusConnection SessionBusIfAny();

// Sends `title` and `body` (plain text) as a notification on `bus`. `done`
// runs once on this thread with whether the service took it: false at once
// when the bus is not connected, else when the answer comes (an error: no
// service, or none in time). Nothing runs once `owner` is destroyed.
void SendDesktopNotification(const QDBusConnection& bus, const QString& title, const QString& body,
                             QObject* owner, std::function<void(bool shown)> done);

#endif  // _WIN32

// The window's announcement (WindowEnvironment::announceJob): the words of
// FinishedJobNotice on the session bus, or the taskbar flash for `window`
// when they cannot be shown. On Windows (no session bus) the flash alone
// (job_notifier_windows.cpp).
void AnnounceFinishedJob(QWidget* window, const FinishedJob& job);

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_JOB_NOTIFIER_H_
