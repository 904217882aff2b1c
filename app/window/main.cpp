// tessellon: prepares long pictures for web pages and publishes them on the
// storage service. One window; a second copy shows a notice and ends.

#include <QApplication>
#include <QMessageBox>

#include "app/app_paths.h"
#include "app/window/main_window.h"
#include "platform/run_directory.h"
#include "storage/qiniu_client.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tessellon::QiniuClient client;

  tessellon::WindowEnvironment environment;
  environment.paths = tessellon::ResolveAppPaths(tessellon::RunDirectory(argv[0]));
  environment.inform = [](const QString& caption, const QString& text) {
    QMessageBox::information(nullptr, caption, text);
  };
  environment.warn = [](const QString& caption, const QString& text) {
    QMessageBox::warning(nullptr, caption, text);
  };
  environment.notify = [](const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
  };

  tessellon::MainWindow window(client, std::move(environment));
  if (!window.OnWindowCreated()) return 0;
  window.show();
  application.exec();
  return 0;
}
