// The desktop notification of a finished upload: sent to the notification
// service on a bus of the test's own (a private dbus-daemon, when the machine
// has one), and what happens without a service or without a bus at all.

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/app/window_test_support.h"
#include "window/job_notifier.h"

namespace tessellon {
namespace {

using testing::RunEventsUntil;
using testing::U;

// A notification service that keeps every Notify call and answers each with
// an id. The bus may hand it the calls on a thread of its own.
class FakeNotificationService : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != "org.freedesktop.Notifications" || message.member() != "Notify") {
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(message);
    }
    connection.send(message.createReply(QVariant::fromValue(7u)));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<QDBusMessage> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<QDBusMessage> calls_;
};

// A bus of the test's own: dbus-daemon with a configuration that lets anyone
// own any name, listening in a temporary folder.
class JobNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(folder_.isValid());
    const std::string config = (folder_.path() + "/bus.conf").toStdString();
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path="
                          << folder_.path().toStdString()
                          << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    daemon_.start(daemon, {QStringLiteral("--config-file=") + QString::fromStdString(config),
                           QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon_.waitForStarted());
    ASSERT_TRUE(RunEventsUntil([this] { return daemon_.canReadLine(); }, 10000));
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    client_ = QDBusConnection::connectToBus(address_, QStringLiteral("notifier-client"));
    ASSERT_TRUE(client_->isConnected()) << client_->lastError().message().toStdString();
  }
  void TearDown() override {
    client_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("notifier-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifier-service"));
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      daemon_.waitForFinished();
    }
  }

  // Puts `service` on the bus under the notification service's name.
  void Serve(FakeNotificationService& service) {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "notifier-service");
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &service));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
  }

  // Sends a notification from the client; the answer arrives in `*shown`.
  void Send(const QString& title, const QString& body, QObject* owner,
            std::shared_ptr<std::optional<bool>> shown) {
    SendDesktopNotification(*client_, title, body, owner, [shown](bool s) { *shown = s; });
  }

  QTemporaryDir folder_;
  QProcess daemon_;
  QString address_;
  std::optional<QDBusConnection> client_;
};

TEST_F(JobNotifierTest, TheNotificationReachesTheServiceWithItsWords) {
  FakeNotificationService service;
  Serve(service);
  QObject owner;
  auto shown = std::make_shared<std::optional<bool>>();
  Send(U("上传完成"), U("已上传 3 张图片"), &owner, shown);
  EXPECT_FALSE(shown->has_value());  // nothing waited for the answer
  ASSERT_TRUE(RunEventsUntil([&] { return shown->has_value(); }));
  EXPECT_TRUE(**shown);
  const std::vector<QDBusMessage> calls = service.calls();
  ASSERT_EQ(calls.size(), 1u);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  EXPECT_EQ(calls[0].signature(), "susssasa{sv}i");
  const QList<QVariant> call = calls[0].arguments();
  ASSERT_EQ(call.size(), 8);
  EXPECT_EQ(call[0].toString(), "Tessellon");
  EXPECT_EQ(call[1].toUInt(), 0u);
  EXPECT_EQ(call[2].toString(), "tessellon");
  EXPECT_EQ(call[3].toString(), U("上传完成"));
  EXPECT_EQ(call[4].toString(), U("已上传 3 张图片"));
  EXPECT_TRUE(call[5].toStringList().isEmpty());
  const QVariantMap hints = qdbus_cast<QVariantMap>(call[6]);
  EXPECT_EQ(hints.value("desktop-entry").toString(), "tessellon");
  EXPECT_EQ(call[7].toInt(), -1);
}

TEST_F(JobNotifierTest, WithoutAServiceTheAnswerSaysItWasNotShown) {
  QObject owner;
  auto shown = std::make_shared<std::optional<bool>>();
  Send(U("上传完成"), U("已上传 3 张图片"), &owner, shown);
  ASSERT_TRUE(RunEventsUntil([&] { return shown->has_value(); }));
  EXPECT_FALSE(**shown);
}

// A window closed before the answer came hears nothing of it: the answers come
// in order, so once a later call's has come, the first one's has too.
TEST_F(JobNotifierTest, NothingRunsOnceTheOwnerIsGone) {
  FakeNotificationService service;
  Serve(service);
  auto first = std::make_shared<std::optional<bool>>();
  auto second = std::make_shared<std::optional<bool>>();
  {
    QObject owner;
    Send(U("上传完成"), U("一"), &owner, first);
  }
  QObject owner;
  Send(U("上传完成"), U("二"), &owner, second);
  ASSERT_TRUE(RunEventsUntil([&] { return second->has_value(); }));
  EXPECT_EQ(service.calls().size(), 2u);
  EXPECT_FALSE(first->has_value());
}

// Without a bus nothing is sent and the answer is there at once; none is ever
// started for a notification, and the window's announcement goes on without.
TEST(JobNotifierWithoutABusTest, NothingIsSentAndNothingWaits) {
  QDBusConnection none = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/tessellon-bus"), QStringLiteral("notifier-none"));
  ASSERT_FALSE(none.isConnected());
  QObject owner;
  std::optional<bool> shown;
  SendDesktopNotification(none, U("上传完成"), U("已上传 3 张图片"), &owner,
                          [&shown](bool s) { shown = s; });
  EXPECT_EQ(shown, false);
  QDBusConnection::disconnectFromBus(QStringLiteral("notifier-none"));

  QTemporaryDir runtime;
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  EXPECT_FALSE(SessionBusIfAny().isConnected());
  QWidget window;
  AnnounceFinishedJob(&window, {PublishEnd::kDone, 3, 0, 0, true});  // the flash alone
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  qputenv("XDG_RUNTIME_DIR", runtimeFolder);
  if (address.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (runtimeFolder.isNull()) qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace tessellon
