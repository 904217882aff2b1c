// tessellon: prepares long pictures for web pages and publishes them on the
// storage service. One window; a second copy hands the picture it was started
// with to the running window, or else shows a notice, and ends.
// "tessellon --help" and "tessellon --version" print and end before either.
// "tessellon PICTURE..." opens the window with the pictures taken as a drop of
// them (several: published one after the other by one upload), so a file
// manager's "Open with" works.

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstring>

#include "app/config/app_paths.h"
#include "app/config/library_location.h"
#include "app/config/service_environment.h"
#include "platform/run_directory.h"
#include "storage/qiniu_client.h"
#include "tessellon_version.h"
#include "window/job_notifier.h"
#include "window/main_window.h"
#include "window/qt_translations.h"

namespace {

// True when the command line only asks for help or the version: that needs no
// display, so no QApplication (which would fail without one) is made for it.
bool AsksForInformation(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    for (const char* option : {"--help", "-h", "--help-all", "--version", "-v"}) {
      if (std::strcmp(argv[i], option) == 0) return true;
    }
  }
  return false;
}

// Checks the command line; --help and --version print to standard output and
// end the program, an unknown option is reported and ends it with status 1.
// Returns the pictures named on it.
QStringList ProcessCommandLine(const QCoreApplication& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "把长图切成条并上传到七牛云存储，输出网页用的 img 代码（也可选 Markdown 或网址）。"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("PICTURE"),
      QStringLiteral("启动后加载的图片，和拖入窗口一样（给出多张时，上传时依次发布）。"),
      QStringLiteral("[PICTURE...]"));
  parser.process(application);
  return parser.positionalArguments();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("tessellon"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TESSELLON_VERSION));
  if (AsksForInformation(argc, argv)) {
    QCoreApplication information(argc, argv);
    ProcessCommandLine(information);  // prints and ends the program
  }
  QApplication application(argc, argv);
  tessellon::InstallQtChineseTranslations(application);
  const QStringList pictures = ProcessCommandLine(application);
  tessellon::QiniuClient client;

  tessellon::WindowEnvironment environment;
  environment.paths = tessellon::ResolveAppPaths(tessellon::RunDirectory(argv[0]));
  environment.paths.libraryFile = tessellon::ChooseLibraryFile("", environment.paths.libraryFile);
  environment.service = tessellon::ReadServiceEnvironment();
  environment.commandLinePictures = pictures;
  environment.inform = [](const QString& caption, const QString& text) {
    QMessageBox::information(nullptr, caption, text);
  };
  environment.warn = [](const QString& caption, const QString& text) {
    QMessageBox::warning(nullptr, caption, text);
  };
  environment.confirm = [](const QString& caption, const QString& text) {
    return QMessageBox::question(nullptr, caption, text) == QMessageBox::Yes;
  };
  environment.notify = [](const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
  };
  environment.chooseFiles = [](const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), caption, QString(), filter);
  };
  environment.announceJob = tessellon::AnnounceFinishedJob;

  tessellon::MainWindow window(client, std::move(environment));
  if (!window.OnWindowCreated()) return 0;
  window.show();
  window.OpenFromCommandLine(pictures);
  application.exec();
  return 0;
}
