// Shows the real window on a real X display (run under xvfb-run by CTest) and
// checks that it comes up, draws its controls and closes cleanly.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <fstream>
#include <iterator>

#include "app/window/main_window.h"
#include "tests/app/temp_dir.h"

namespace tessellon {
namespace {

TEST(WindowSmokeTest, RealWindowShowsAndClosesCleanly) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TempDir dir;
  QiniuClient client;
  WindowEnvironment env;
  env.paths = {dir.path() / "qnconfig.ini", dir.path() / "temp"};
  env.instanceLockFolder = dir.path();
  MainWindow window(client, env);
  ASSERT_TRUE(window.OnWindowCreated());
  window.findChild<QLineEdit*>(QString::fromUtf8("编辑框_id"))->setText("AK");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QImage image = window.grab().toImage();
  EXPECT_EQ(image.width(), window.width());
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 8) << "the window drew nothing";

  window.close();
  std::ifstream in(dir.path() / "qnconfig.ini", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "AK|||");
}

}  // namespace
}  // namespace tessellon

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
