// A picture opened while the window runs ("Open with" starts the program
// again): the new copy hands it to the running window, on Qt's offscreen
// platform with both copies in this process. Also what the listening side does
// with peers that send too much, too little or nothing usable.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QtEndian>
#include <fstream>

#include "platform/single_instance.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "window/cut_preview_box.h"
#include "window/main_window.h"
#include "window/picture_handover.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::MakePng;
using testing::RunEventsUntil;
using testing::SizeShown;
using testing::U;
using testing::WritePicture;

// A message as a later copy sends it: the length, then the bytes.
QByteArray Message(const QByteArray& bytes) {
  QByteArray message(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), message.data());
  return message + bytes;
}

// A peer of our own making: connects, sends `bytes` and keeps what comes back.
struct RawPeer {
  explicit RawPeer(const QString& socketPath, const QByteArray& bytes = {}) {
    socket.connectToServer(socketPath);
    if (!bytes.isEmpty()) socket.write(bytes);
  }
  // True once the listening side has closed the connection.
  bool Closed() {
    received += socket.readAll();
    return socket.state() == QLocalSocket::UnconnectedState;
  }
  QLocalSocket socket;
  QByteArray received;
};

class WindowHandoverTest : public testing::WindowTest {
 protected:
  WindowEnvironment Environment(const QStringList& pictures = {}) {
    WindowEnvironment env = BaseEnvironment();
    env.commandLinePictures = pictures;
    env.handoverWaitMs = 2000;  // the hung copy below is waited for this long
    env.inform = [this](const QString& caption, const QString& text) {
      informed_.push_back(caption + "|" + text);
    };
    return env;
  }
  void StartFirst() {
    first_ = std::make_unique<MainWindow>(client_, Environment());
    ASSERT_TRUE(first_->OnWindowCreated());
  }
  void TearDown() override {
    if (first_) first_->close();
  }
  // Starts a second copy with `pictures`; true when it ended without a notice.
  bool SecondCopyEndsQuietly(const QStringList& pictures) {
    const QString notice = SecondCopysNotice(pictures);
    EXPECT_TRUE(notice.isEmpty() || notice == U("友情提醒:|请不要多开")) << notice.toStdString();
    return notice.isEmpty();
  }
  // Starts a second copy with `pictures`: the notice it showed ("caption|text"),
  // empty when it ended without one.
  QString SecondCopysNotice(const QStringList& pictures) {
    const size_t notices = informed_.size();
    QiniuClient client;
    MainWindow second(client, Environment(pictures));
    EXPECT_FALSE(second.OnWindowCreated());
    second.close();
    return informed_.size() == notices ? QString() : informed_.back();
  }
  QString Output() { return testing::OutputOf(*first_); }
  QString SocketPath() { return PictureHandover::SocketPath("tessellon2.0", dir_.path()); }
  QString Picture(const char* name, int width, int height) {
    return QString::fromStdString(WritePicture(dir_.path() / name, MakePng(width, height)));
  }

  std::unique_ptr<MainWindow> first_;
  std::vector<QString> informed_;
};

TEST_F(WindowHandoverTest, TheRunningWindowTakesThePictureOfASecondStart) {
  // A socket file left by a copy that crashed is no obstacle.
  std::ofstream(SocketPath().toStdString()) << "stale";
  StartFirst();
  Picture("长图.png", 640, 1600);

  // Named relative to the second copy's folder, as a file manager may.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir_.path())));
  EXPECT_TRUE(SecondCopyEndsQuietly({U("长图.png"), U("another.png")}));
  ASSERT_TRUE(QDir::setCurrent(before));
  EXPECT_TRUE(informed_.empty());

  ASSERT_TRUE(RunEventsUntil([&] { return !Output().isEmpty(); }));
  EXPECT_EQ(Output(), SizeShown(640, 1600));
  ASSERT_TRUE(first_->WaitForPreview());
  EXPECT_FALSE(first_->findChild<CutPreviewBox*>(U("图片框_原图"))->image().isNull());

  // A file that is no picture goes through the drop's checks and gets the
  // drop's notice.
  const fs::path text = dir_.path() / "notes.txt";
  std::ofstream(text) << "not a picture";
  first_->OnClearClicked();
  first_->OnFileDropped({text});
  EXPECT_TRUE(first_->WaitForDrop());
  const QString dropped = Output();
  ASSERT_FALSE(dropped.isEmpty());
  first_->OnClearClicked();
  EXPECT_TRUE(SecondCopyEndsQuietly({QString::fromStdString(text)}));
  ASSERT_TRUE(RunEventsUntil([&] { return !Output().isEmpty(); }));
  EXPECT_EQ(Output(), dropped);

  // Without a picture a second copy shows its notice as ever.
  EXPECT_FALSE(SecondCopyEndsQuietly({}));
}

// Both sides say why: the running window in its output box, the second start
// in its notice, instead of the notice of a second copy without a picture.
TEST_F(WindowHandoverTest, APictureIsRefusedWhileADialogBlocksTheWindow) {
  StartFirst();
  const QString picture = Picture("banner.png", 300, 400);
  {
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(SecondCopysNotice({picture}),
              U("友情提醒:|没有打开 banner.png：程序正在等待对话框的回答。"
                "请先关闭对话框，再打开这张图片。"));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(Output(), U("\n========= 操作信息 ===========\n*程序正在等待对话框的回答，没有加载："
                        "banner.png。请先关闭对话框，再打开这张图片。\n"));
  first_->OnClearClicked();
  // Once it is closed, the next start hands its picture over.
  EXPECT_TRUE(SecondCopyEndsQuietly({picture}));
  ASSERT_TRUE(RunEventsUntil([&] { return !Output().isEmpty(); }));
  EXPECT_EQ(Output(), SizeShown(300, 400));
}

TEST_F(WindowHandoverTest, WithoutAnAnswerTheSecondCopyShowsItsNotice) {
  const QString picture = Picture("banner.png", 300, 400);
  // The lock is held by a copy that does not listen: it is still starting, is
  // of an old version, or hangs.
  SingleInstanceLock running("tessellon2.0", dir_.path());
  ASSERT_FALSE(SingleInstanceLock("tessellon2.0", dir_.path()).IsFirstInstance());

  // Nothing at the socket's path.
  EXPECT_FALSE(SecondCopyEndsQuietly({picture}));
  // A file left by a copy that crashed.
  std::ofstream(SocketPath().toStdString()) << "stale";
  EXPECT_FALSE(SecondCopyEndsQuietly({picture}));
  // A copy that accepts the connection and never answers: the wait is short.
  fs::remove(SocketPath().toStdString());
  QLocalServer hung;
  ASSERT_TRUE(hung.listen(SocketPath()));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(SecondCopyEndsQuietly({picture}));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(informed_.size(), 3u);
}

TEST_F(WindowHandoverTest, ASilentPeerDoesNotKeepOthersOut) {
  StartFirst();
  RawPeer silent(SocketPath());
  RawPeer half(SocketPath(), Message("/tmp/some/picture.png").left(10));
  QCoreApplication::processEvents();
  EXPECT_TRUE(SecondCopyEndsQuietly({Picture("banner.png", 300, 400)}));
  ASSERT_TRUE(RunEventsUntil([&] { return !Output().isEmpty(); }));
  EXPECT_EQ(Output(), SizeShown(300, 400));
  // Both are dropped within a few seconds.
  EXPECT_TRUE(RunEventsUntil([&] { return silent.Closed() && half.Closed(); }, 8000));
  EXPECT_TRUE(silent.received.isEmpty());
  EXPECT_TRUE(half.received.isEmpty());
}

class PictureHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handover_.SetPeerTimeout(300);
    ASSERT_TRUE(handover_.Listen(socket_));
  }

  TemporaryFolder dir_;
  QString socket_ = QString::fromStdString((dir_.path() / "t.socket").string());
  std::vector<QString> offered_;
  PictureHandover::Answer answer_ = PictureHandover::Answer::kTaken;
  PictureHandover handover_{[this](const QString& path) {
    offered_.push_back(path);
    return answer_;
  }};
};

TEST_F(PictureHandoverTest, OnlyAWellFormedAbsolutePathIsPassedOn) {
  const QByteArray longest(PictureHandover::kMaxPathBytes, 'a');
  struct Case {
    const char* label;
    QByteArray sent;
    // What comes back before the connection closes: "1", "0", or nothing when
    // the peer is dropped.
    QByteArray answer;
  } cases[] = {
      {"an absolute path", Message("/home/u/图片/长图.png"), "1"},
      {"the longest path", Message("/" + longest.left(longest.size() - 1)), "1"},
      {"a relative path", Message("长图.png"), "0"},
      {"a NUL inside", Message(QByteArray("/tmp/a\0b.png", 12)), "0"},
      {"invalid UTF-8", Message("/tmp/\xff\xfe.png"), "0"},
      {"a path one byte too long", Message("/" + longest), ""},
      {"a length of 1 GB", QByteArray("\x40\x00\x00\x00/tmp", 8), ""},
      {"a length of 0", QByteArray(4, '\0'), ""},
      {"bytes after the message", Message("/tmp/a.png") + "x", ""},
      {"half a header, then silence", QByteArray("\x00\x00", 2), ""},
      {"nothing at all", QByteArray(), ""},
  };
  for (const Case& c : cases) {
    offered_.clear();
    RawPeer peer(socket_, c.sent);
    ASSERT_TRUE(RunEventsUntil([&] { return peer.Closed(); })) << c.label;
    EXPECT_EQ(peer.received, c.answer) << c.label;
    const bool passedOn = c.answer == "1";
    EXPECT_EQ(offered_.size(), passedOn ? 1u : 0u) << c.label;
    if (passedOn) {
      EXPECT_EQ(offered_[0].toUtf8(), c.sent.mid(4)) << c.label;
    }
  }
  // A flood far beyond the bound is cut off too.
  RawPeer flood(socket_, Message(QByteArray(4 << 20, '/')));
  EXPECT_TRUE(RunEventsUntil([&] { return flood.Closed(); })) << "flood";
  EXPECT_TRUE(flood.received.isEmpty());
  EXPECT_TRUE(handover_.IsListening());
}

// The offering side learns whether the path was taken and, when it was not,
// why, as the listening side said it.
TEST_F(PictureHandoverTest, OfferReportsWhetherThePathWasTakenAndWhyNot) {
  using Answer = PictureHandover::Answer;
  for (Answer answer :
       {Answer::kTaken, Answer::kRefused, Answer::kBusyUploading, Answer::kBusyDialog}) {
    answer_ = answer;
    EXPECT_EQ(PictureHandover::Offer(socket_, U("/tmp/长图.png")), answer);
  }
  // "No answer" is not one the listening side can give: it refuses.
  answer_ = Answer::kNone;
  EXPECT_EQ(PictureHandover::Offer(socket_, U("/tmp/长图.png")), Answer::kRefused);
  ASSERT_EQ(offered_.size(), 5u);
  EXPECT_EQ(offered_[1], U("/tmp/长图.png"));
  // Too long to send: nothing reaches the other side.
  answer_ = Answer::kTaken;
  EXPECT_EQ(PictureHandover::Offer(
                socket_, U("/") + QString(PictureHandover::kMaxPathBytes, QLatin1Char('a'))),
            Answer::kNone);
  EXPECT_EQ(offered_.size(), 5u);

  // Too many peers at once are turned away; once they are dropped, offers go
  // through again.
  std::vector<std::unique_ptr<RawPeer>> silent;
  for (int i = 0; i < PictureHandover::kMaxPeers; ++i) {
    silent.push_back(std::make_unique<RawPeer>(socket_));
  }
  EXPECT_EQ(PictureHandover::Offer(socket_, U("/tmp/a.png"), 200), Answer::kNone);
  ASSERT_TRUE(RunEventsUntil([&] {
    for (auto& peer : silent) {
      if (!peer->Closed()) return false;
    }
    return true;
  }));
  EXPECT_EQ(PictureHandover::Offer(socket_, U("/tmp/a.png")), Answer::kTaken);

  // Closing removes the socket: nothing answers any more.
  handover_.Close();
  EXPECT_FALSE(fs::exists(socket_.toStdString()));
  EXPECT_EQ(PictureHandover::Offer(socket_, U("/tmp/a.png")), Answer::kNone);
}

}  // namespace
}  // namespace tessellon
