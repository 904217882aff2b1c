#include "window/job_notifier.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace tessellon {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
// The name the desktop shows the notification under, the icon it is shown
// with and the desktop entry it belongs to (as installed).
constexpr char kApplicationName[] = "Tessellon";
constexpr char kIconName[] = "tessellon";
// How long the answer may take before the flash is used instead.
constexpr int kAnswerTimeoutMs = 10000;

}  // namespace

QDBusConnection SessionBusIfAny() {
  // Asked for the session bus without one, the D-Bus library may start a bus
  // of its own for the display (autolaunch): never for this.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))) {
    return QDBusConnection(QStringLiteral("tessellon-no-session-bus"));
  }
  return QDBusConnection::sessionBus();
}

void SendDesktopNotification(const QDBusConnection& bus, const QString& title, const QString& body,
                             QObject* owner, std::function<void(bool shown)> done) {
  if (!bus.isConnected()) {
    if (done) done(false);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromUtf8(kService), QString::fromUtf8(kPath),
                                     QString::fromUtf8(kService), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromUtf8(kIconName));
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
  // expire_timeout): a new notification, no actions, the server's own timeout.
  call << QString::fromUtf8(kApplicationName) << 0u << QString::fromUtf8(kIconName) << title << body
       << QStringList() << hints << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeoutMs), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                   [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     if (done) done(!finished->isError());
                   });
}

void AnnounceFinishedJob(QWidget* window, const FinishedJob& job) {
  const JobNotice notice = FinishedJobNotice(job);
  QPointer<QWidget> alerted(window);
  SendDesktopNotification(SessionBusIfAny(), QString::fromStdString(notice.title),
                          QString::fromStdString(notice.body), window, [alerted](bool shown) {
                            if (!shown && alerted) QApplication::alert(alerted);
                          });
}

}  // namespace tessellon
