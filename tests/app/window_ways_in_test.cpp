// The ways a picture comes into the window besides a drop, on Qt's offscreen
// platform: the open dialog, a paste of a copied file or picture, the paste
// key inside a text field, and the picture named on the command line.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "platform/file_io.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "window/cut_preview_box.h"
#include "window/main_window.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::MakePng;
using testing::SizeOf;
using testing::SizeShown;
using testing::U;
using testing::WritePicture;

class WindowWaysInTest : public testing::WindowTest {
 protected:
  // `ownClipboard`: the window reads `clipboard_` instead of the application's.
  void Start(bool ownClipboard) {
    WindowEnvironment env = BaseEnvironment();
    env.chooseFiles = [this](const QString& caption, const QString& filter) {
      asked_.push_back(caption + "|" + filter);
      return chosen_;
    };
    if (ownClipboard) env.clipboardContents = [this] { return clipboard_.get(); };
    window_ = std::make_unique<MainWindow>(client_, env);
    ASSERT_TRUE(window_->OnWindowCreated());
  }
  void TearDown() override {
    if (window_) window_->close();
  }

  QString Output() { return testing::OutputOf(*window_); }
  QString Status() { return testing::StatusOf(*window_); }
  QString SliceCount() { return window_->findChild<QLineEdit*>(U("编辑框_切图数量"))->text(); }
  QString Picture(const char* name, int width, int height) {
    return QString::fromStdString(WritePicture(dir_.path() / name, MakePng(width, height)));
  }
  std::vector<fs::path> WorkingFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "temp")) {
      files.push_back(entry.path());
    }
    return files;
  }

  std::unique_ptr<MainWindow> window_;
  QStringList chosen_;
  std::vector<QString> asked_;
  std::unique_ptr<QMimeData> clipboard_;
};

TEST_F(WindowWaysInTest, OpenTakesTheChosenFileAsADropDoes) {
  Start(false);
  auto* open = window_->findChild<QAction*>("openAction");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->shortcut(), QKeySequence(U("Ctrl+O")));
  EXPECT_EQ(open->text(), U("打开…"));

  open->trigger();  // cancelled: nothing changes
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0],
            U("打开图片|图片 (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.PNG *.JPG *.JPEG "
              "*.GIF *.BMP *.TIF *.TIFF);;所有文件 (*)"));
  EXPECT_EQ(Output(), "");

  chosen_ = QStringList{Picture("banner.png", 640, 1600)};
  WritePicture(dir_.path() / "temp" / "old.png", MakePng(4, 4));
  open->trigger();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(), SizeShown(640, 1600));
  EXPECT_EQ(SliceCount(), "4");
  ASSERT_TRUE(window_->WaitForPreview());
  EXPECT_FALSE(window_->findChild<CutPreviewBox*>(U("图片框_原图"))->image().isNull());
  EXPECT_TRUE(WorkingFiles().empty());  // emptied, as by a drop
  EXPECT_TRUE(window_->queuedPictures().empty());

  // Several chosen at once: the first shown, the others queued.
  window_->OnClearClicked();
  chosen_ = QStringList{Picture("one.png", 300, 400), Picture("two.png", 300, 400)};
  open->trigger();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(window_->workingPicture().pictureName, "one");
  EXPECT_EQ(window_->queuedPictures(), std::vector<fs::path>{dir_.path() / "two.png"});
}

// A file that is no picture, or no file at all, is refused however it comes in,
// and the picture before it stays with its count, its preview and the working
// folder's files: nothing could be published from it.
TEST_F(WindowWaysInTest, AFileThatIsNoPictureKeepsThePictureBefore) {
  Start(true);
  chosen_ = QStringList{Picture("banner.png", 640, 1600)};
  window_->findChild<QAction*>("openAction")->trigger();
  EXPECT_TRUE(window_->WaitForDrop());
  ASSERT_EQ(SliceCount(), "4");
  ASSERT_TRUE(window_->WaitForPreview());
  WritePicture(dir_.path() / "temp" / "kept.png", MakePng(4, 4));

  std::ofstream(dir_.path() / "notes.txt") << "not a picture";
  chosen_ = QStringList{QString::fromStdString((dir_.path() / "notes.txt").string())};
  window_->findChild<QAction*>("openAction")->trigger();
  EXPECT_TRUE(window_->WaitForDrop());
  clipboard_ = std::make_unique<QMimeData>();
  clipboard_->setUrls(
      {QUrl::fromLocalFile(QString::fromStdString(dir_.path()) + U("/不存在.png"))});
  window_->OnPasteTriggered();
  EXPECT_TRUE(window_->WaitForDrop());

  EXPECT_EQ(Output(),
            SizeShown(640, 1600) +
                U("\n========= 操作信息 ===========\n*不是可以识别的图片，没有加载：notes.txt\n"
                  "\n========= 操作信息 ===========\n*文件不存在，没有加载：不存在.png\n"));
  EXPECT_EQ(SliceCount(), "4");
  EXPECT_FALSE(window_->findChild<CutPreviewBox*>(U("图片框_原图"))->image().isNull());
  EXPECT_EQ(WorkingFiles().size(), 1u);
}

// An empty window says what to do in its picture box, and the box's frame
// lights up while a file is dragged over the window.
TEST_F(WindowWaysInTest, AnEmptyBoxInvitesADropAndADragLightsItUp) {
  Start(false);
  auto* box = window_->findChild<CutPreviewBox*>(U("图片框_原图"));
  ASSERT_NE(box, nullptr);
  // Something is drawn across the middle of the empty box, where the words go.
  const auto drawnInTheMiddle = [box] {
    const QImage image = box->grab().toImage();
    const int middle = image.height() / 2;
    const QRgb background = image.pixel(image.width() / 10, middle);
    int drawn = 0;
    for (int y = middle - 25; y < middle + 25; ++y) {
      for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
        if (image.pixel(x, y) != background) ++drawn;
      }
    }
    return drawn;
  };
  EXPECT_GT(drawnInTheMiddle(), 50);
  EXPECT_EQ(QString::fromUtf8(CutPreviewBox::kInvitation), U("把长图拖到这里\n或按 Ctrl+O 打开"));

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Picture("banner.png", 640, 1600))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(box->dragHighlighted());
  const QImage lit = box->grab().toImage();
  EXPECT_EQ(lit.pixelColor(2, lit.height() / 2), box->palette().color(QPalette::Highlight));
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(window_.get(), &leave);
  EXPECT_FALSE(box->dragHighlighted());

  QCoreApplication::sendEvent(window_.get(), &enter);
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_.get(), &drop);
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_FALSE(box->dragHighlighted());
  EXPECT_EQ(Output(), SizeShown(640, 1600));
}

TEST_F(WindowWaysInTest, PasteOfACopiedFileIsItsDrop) {
  Start(true);
  auto* paste = window_->findChild<QAction*>("pasteAction");
  ASSERT_NE(paste, nullptr);
  EXPECT_TRUE(paste->shortcuts().contains(QKeySequence(U("Ctrl+V"))));

  // Nothing, text, or links to other places: no picture.
  paste->trigger();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Status(), U("剪贴板里没有图片或图片文件"));
  clipboard_ = std::make_unique<QMimeData>();
  clipboard_->setText("just text");
  clipboard_->setUrls({QUrl("https://example.com/a.png")});
  window_->OnPasteTriggered();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Status(), U("剪贴板里没有图片或图片文件"));

  // Copied files in a file manager: the first is taken, the other queued
  // after it, as a drop of several does.
  clipboard_ = std::make_unique<QMimeData>();
  clipboard_->setUrls({QUrl::fromLocalFile(Picture("第一.png", 300, 400)),
                       QUrl::fromLocalFile(Picture("second.png", 30, 40))});
  window_->OnPasteTriggered();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(
      Output(),
      U("\n========= 操作信息 ===========\n*共 2 张图片，上传时依次发布：第一.png、second.png\n") +
          SizeShown(300, 400));
  EXPECT_EQ(Status(), U("图片高度小于500，无需切片"));
  EXPECT_EQ(window_->queuedPictures(), std::vector<fs::path>{dir_.path() / "second.png"});
}

// A copied picture has no file: it is written to the working folder as a PNG
// named after the time, then taken as a drop of that file, which stays there.
TEST_F(WindowWaysInTest, PasteOfAPictureKeepsItAsAPngInTheWorkingFolder) {
  Start(true);
  QImage image(40, 1200, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 6, y % 256, 90));
  }
  clipboard_ = std::make_unique<QMimeData>();
  clipboard_->setImageData(image);
  WritePicture(dir_.path() / "temp" / "old.png", MakePng(4, 4));
  window_->OnPasteTriggered();
  EXPECT_TRUE(window_->WaitForDrop());

  EXPECT_EQ(Output(), SizeShown(40, 1200));
  EXPECT_EQ(SliceCount(), "3");
  const std::vector<fs::path> files = WorkingFiles();
  ASSERT_EQ(files.size(), 1u);  // the old file went, as with any drop
  const QString name = QString::fromStdString(files[0].filename().string());
  EXPECT_TRUE(QRegularExpression(U("^粘贴-\\d{8}-\\d{6}\\.png$")).match(name).hasMatch())
      << name.toStdString();
  const Bytes kept = ReadWholeFile(files[0]);
  EXPECT_EQ(SizeOf(kept), "40x1200");
  QImage back;
  ASSERT_TRUE(back.loadFromData(kept.data(), static_cast<int>(kept.size())));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);  // PNG keeps every pixel
}

// The paste key pastes copied text into the text field that has the focus.
// With copied files or a copied picture it takes the picture wherever the
// focus is, as 粘贴 does: a file manager's copy also offers the files' links as
// text, which must never land in an account field (and be saved with it).
TEST_F(WindowWaysInTest, CtrlVPastesTextIntoAFieldAndAPictureAnywhere) {
  Start(false);
  window_->show();
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QGuiApplication::clipboard()->setText("copied-key");
  for (const char* name : {"编辑框_id", "编辑框_sec", "编辑框_切图数量"}) {
    auto* field = window_->findChild<QLineEdit*>(U(name));
    field->clear();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "copied-key") << name;
    EXPECT_EQ(Output(), "") << name;  // no picture taken
  }

  const QString picture = Picture("banner.png", 640, 1200);
  QImage copied(30, 20, QImage::Format_RGB32);
  copied.fill(Qt::red);
  struct Case {
    const char* focus;
    bool file;  // a copied file, else copied picture data
  } cases[] = {{"编辑框_id", true}, {"编辑框_sec", false}, {"按钮_清空", true}};
  for (const Case& c : cases) {
    auto* mime = new QMimeData;
    if (c.file) {
      mime->setText(QUrl::fromLocalFile(picture).toString());
      mime->setUrls({QUrl::fromLocalFile(picture)});
    } else {
      mime->setImageData(copied);
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    window_->OnClearClicked();
    auto* focus = window_->findChild<QWidget*>(U(c.focus));
    if (auto* field = qobject_cast<QLineEdit*>(focus)) field->clear();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(window_->WaitForDrop());
    EXPECT_EQ(Output(), c.file ? SizeShown(640, 1200) : SizeShown(30, 20)) << c.focus;
    if (auto* field = qobject_cast<QLineEdit*>(focus)) {
      EXPECT_EQ(field->text(), "") << c.focus;
    }
  }
}

TEST_F(WindowWaysInTest, ThePictureNamedOnTheCommandLineIsTakenOnceTheWindowRuns) {
  Start(false);
  Picture("长图.png", 640, 1600);
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir_.path())));
  window_->OpenFromCommandLine({U("长图.png")});  // relative to the current folder
  ASSERT_TRUE(QDir::setCurrent(before));
  EXPECT_EQ(Output(), "");  // not before the event loop runs
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(), SizeShown(640, 1600));

  window_->OnClearClicked();
  window_->OpenFromCommandLine(
      {QUrl::fromLocalFile(Picture("small.png", 300, 400)).toString()});  // as a link
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(), SizeShown(300, 400));

  // `tessellon A B C`: the first is shown, the others queued behind it.
  window_->OnClearClicked();
  window_->OpenFromCommandLine(
      {Picture("a.png", 300, 400), Picture("b.png", 30, 40), Picture("c.png", 30, 40)});
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(
      Output(),
      U("\n========= 操作信息 ===========\n*共 3 张图片，上传时依次发布：a.png、b.png、c.png\n") +
          SizeShown(300, 400));
  EXPECT_EQ(window_->workingPicture().pictureName, "a");
  EXPECT_EQ(window_->queuedPictures(),
            (std::vector<fs::path>{dir_.path() / "b.png", dir_.path() / "c.png"}));

  window_->OnClearClicked();
  window_->OpenFromCommandLine({});
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(), "");
}

// A picture is read and measured off the GUI thread: right after the drop the
// window still shows the picture before it, says what it reads, and neither
// uploads nor resizes that picture; a later drop, or a picture handed over by
// a second start, replaces the one being read, which never shows.
TEST_F(WindowWaysInTest, APictureIsReadOffTheGuiThreadAndALaterOneReplacesIt) {
  Start(false);
  window_->OnFileDropped({Picture("before.png", 300, 400).toStdString()});
  ASSERT_TRUE(window_->WaitForDrop());
  window_->OnClearClicked();

  window_->OnFileDropped({Picture("first.png", 640, 1600).toStdString()});
  EXPECT_TRUE(window_->IsReadingDrop());
  EXPECT_EQ(window_->workingPicture().sourceHeight, 400);
  EXPECT_EQ(Status(), U("正在读取图片：first.png"));
  EXPECT_FALSE(window_->findChild<QPushButton*>(U("按钮_上传"))->isEnabled());
  EXPECT_FALSE(window_->findChild<QPushButton*>(U("按钮_改尺寸"))->isEnabled());
  window_->OnUploadClicked();  // as a shortcut would: nothing starts
  EXPECT_FALSE(window_->IsUploading());

  window_->OnFileDropped({Picture("second.png", 500, 2000).toStdString()});
  ASSERT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(), SizeShown(500, 2000));  // the first never showed
  EXPECT_EQ(window_->workingPicture().pictureName, "second");
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(window_->findChild<QPushButton*>(U("按钮_上传"))->isEnabled());

  window_->OnClearClicked();
  window_->OnFileDropped({Picture("third.png", 640, 1600).toStdString()});
  EXPECT_EQ(window_->OnPictureHandedOver(Picture("handed.png", 200, 3000)),
            PictureHandover::Answer::kTaken);
  EXPECT_TRUE(testing::RunEventsUntil([&] {
    return window_->workingPicture().pictureName == "handed" && !window_->IsReadingDrop();
  }));
  // The third may have been read before the hand-over came; the handed one
  // is taken last either way.
  EXPECT_TRUE(Output().endsWith(SizeShown(200, 3000)));
}

}  // namespace
}  // namespace tessellon
