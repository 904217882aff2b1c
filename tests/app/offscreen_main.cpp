// The entry point of the window tests: a Qt application on the offscreen
// platform, so they run without a display (the smoke test's run names the X
// server's platform with "-platform xcb", which wins over the default set here),
// window options kept in a temporary folder, and the retry pauses of the tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "app/config/service_environment.h"
#include "tests/support/cli_runner.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Read by the windows that take their environment as main does, and passed to
  // the programs the tests start.
  setenv(tessellon::kTestRetryPauseScaleVariable, tessellon::testing::kTestRetryPauseScale, 0);
  QApplication application(argc, argv);
  // The window's options file goes to a folder of the run's own, never to the
  // user's configuration folder.
  QTemporaryDir options;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, options.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
