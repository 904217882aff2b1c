// The entry point of the window tests: a Qt application on the offscreen
// platform, so they run without a display, and window options kept in a
// temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The window's options file goes to a folder of the run's own, never to the
  // user's configuration folder.
  QTemporaryDir options;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, options.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
