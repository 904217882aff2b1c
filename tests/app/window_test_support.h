// What the window tests share: UTF-8 text for the window's names and captions,
// the output box and status panel read back, a wait that keeps events running,
// and the fixture that gives every test a folder of its own: the settings file,
// the working folder, the single-instance lock and the window options file all
// live there, so no test sees what another left behind.

#ifndef TESSELLON_TESTS_APP_WINDOW_TEST_SUPPORT_H_
#define TESSELLON_TESTS_APP_WINDOW_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QString>
#include <filesystem>
#include <string>

#include "app/config/service_environment.h"
#include "platform/temporary_folder.h"
#include "storage/qiniu_client.h"
#include "window/main_window.h"

namespace tessellon::testing {

// The window's control names and captions are Chinese, written in UTF-8.
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// What the output box shows once a picture of this size is taken.
inline QString SizeShown(int width, int height) {
  return U("\n========= 图片信息 ===========\n图片宽度:%1\n图片高度：%2").arg(width).arg(height);
}

// Runs this thread's events until `done` holds or `ms` have passed; false when
// the time ran out first.
template <typename Done>
bool RunEventsUntil(Done done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The text of the window's output box.
inline QString OutputOf(const MainWindow& window) {
  return window.findChild<QPlainTextEdit*>(U("编辑框_输出框"))->toPlainText();
}

// The status bar's message panel.
inline QString StatusOf(const MainWindow& window) {
  return window.statusBar()->findChild<QLabel*>("statusPanel1")->text();
}

// The fixture of the window tests, over `Base` (::testing::Test, or a fixture
// such as EmulatorTest). A SetUp of its own calls WindowTestOn::SetUp() first
// and returns when HasFatalFailure().
template <typename Base = ::testing::Test>
class WindowTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_FALSE(dir_.path().empty());
    // The window options of this test alone.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((dir_.path() / "config").string()));
  }

  // The settings file the window reads and writes.
  std::filesystem::path SettingsFile() const { return dir_.path() / "qnconfig.ini"; }

  // The settings file, the working folder and the lock in this test's folder,
  // and the tests' short retry pauses (which the tests' main puts in the
  // environment); a test adds the hooks it watches.
  WindowEnvironment BaseEnvironment() const {
    WindowEnvironment env;
    env.paths = {SettingsFile(), dir_.path() / "temp"};
    env.instanceLockFolder = dir_.path();
    env.service.retryPauseScale = ReadServiceEnvironment().retryPauseScale;
    return env;
  }

  // The window options file of this test, as the window writes it.
  QSettings Options() const {
    return QSettings(
        QString::fromStdString((dir_.path() / "config" / "Tessellon" / "tessellon.ini").string()),
        QSettings::IniFormat);
  }

  TemporaryFolder dir_;
  QiniuClient client_;
};

using WindowTest = WindowTestOn<>;

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_APP_WINDOW_TEST_SUPPORT_H_
