// Shows the real window on a real X display (run under xvfb-run by CTest, the
// window tests given "-platform xcb"): it comes up, takes a long picture, uploads
// its strips to the storage emulator, draws the result and closes cleanly. With
// TESSELLON_SMOKE_SCREENSHOT set to a file name, the window is saved there as a
// picture for a person to look at.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <cstdlib>

#include "app/config/settings_file.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/emulator_process.h"
#include "tests/support/file_text.h"
#include "window/main_window.h"

namespace tessellon {
namespace {

TEST(WindowSmokeTest, RealWindowPublishesALongPicture) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  testing::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.running());
  const testing::EmulatorAccount& a = emulator.account();
  TemporaryFolder dir;
  ASSERT_TRUE(SaveSettingsFile(dir.path() / "qnconfig.ini", {a.accessKey, a.secretKey, a.bucket,
                                                             "http://" + emulator.hostPort()}));

  QiniuClient client;
  WindowEnvironment env;
  env.paths = {dir.path() / "qnconfig.ini", dir.path() / "temp"};
  env.instanceLockFolder = dir.path();
  MainWindow window(client, env);
  ASSERT_TRUE(window.OnWindowCreated());
  client.SetAccount(a.accessKey, a.secretKey, a.bucket, emulator.serviceHost());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto file = testing::WritePicture(dir.path() / "长图.png", testing::MakePng(200, 1600));
  window.OnFileDropped({file});
  EXPECT_TRUE(window.WaitForDrop());
  window.OnUploadClicked();
  window.WaitForUpload();
  QString output =
      window.findChild<QPlainTextEdit*>(QString::fromUtf8("编辑框_输出框"))->toPlainText();
  EXPECT_EQ(output.count("<img src="), 4) << output.toStdString();

  QImage image = window.grab().toImage();
  EXPECT_EQ(image.width(), window.width());
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 8) << "the window drew nothing";
  if (const char* shot = std::getenv("TESSELLON_SMOKE_SCREENSHOT")) image.save(shot);

  window.close();
  EXPECT_EQ(FileText(dir.path() / "qnconfig.ini"),
            a.accessKey + "|" + a.secretKey + "|" + a.bucket + "|http://" + emulator.hostPort());
}

}  // namespace
}  // namespace tessellon
