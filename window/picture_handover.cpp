#include "window/picture_handover.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include "platform/single_instance.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace {

constexpr int kHeaderBytes = 4;

// The answers' bytes on the wire.
struct AnswerByte {
  PictureHandover::Answer answer;
  char byte;
};
constexpr AnswerByte kAnswerBytes[] = {
    {PictureHandover::Answer::kTaken, '1'},
    {PictureHandover::Answer::kRefused, '0'},
    {PictureHandover::Answer::kBusyUploading, 'u'},
    {PictureHandover::Answer::kBusyDialog, 'd'},
};

char ByteOf(PictureHandover::Answer answer) {
  for (const AnswerByte& a : kAnswerBytes) {
    if (a.answer == answer) return a.byte;
  }
  return '0';
}

PictureHandover::Answer AnswerOf(char byte) {
  for (const AnswerByte& a : kAnswerBytes) {
    if (a.byte == byte) return a.answer;
  }
  return PictureHandover::Answer::kRefused;
}

}  // namespace

PictureHandover::PictureHandover(Taker take, QObject* parent)
    : QObject(parent), take_(std::move(take)) {}

PictureHandover::~PictureHandover() { Close(); }

QString PictureHandover::SocketPath(const std::string& lockName,
                                    const std::filesystem::path& folder) {
#ifdef _WIN32
  // A named pipe: QLocalServer takes a plain name there, and pipes live in no folder.
  (void)folder;
  return QString::fromStdString(HandoverPipeName(lockName));
#else
  const std::filesystem::path dir = folder.empty() ? SingleInstanceLock::RuntimeFolder() : folder;
  // Without a folder of the user's own there is no hand-over.
  if (dir.empty()) return QString();
  return QString::fromStdString(Utf8FromPath(dir / (lockName + ".socket")));
#endif
}

bool PictureHandover::Listen(const QString& socketPath) {
  Close();
  if (socketPath.isEmpty()) return false;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock holder is the only copy that may listen here, so a file in the
  // way was left by a copy that ended without closing.
  QLocalServer::removeServer(socketPath);
  if (!server_->listen(socketPath)) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &PictureHandover::AcceptPeers);
  return true;
}

void PictureHandover::Close() {
  // The server removes its socket file and takes the peers it serves with it.
  delete server_;
  server_ = nullptr;
  peers_ = 0;
}

bool PictureHandover::IsListening() const { return server_ != nullptr && server_->isListening(); }

void PictureHandover::AcceptPeers() {
  while (QLocalSocket* peer = server_->nextPendingConnection()) {
    // A program of another user is not heard, whatever it sends.
    if (peers_ >= kMaxPeers || !SocketPeerIsThisUser(peer->socketDescriptor())) {
      peer->abort();
      peer->deleteLater();
      continue;
    }
    ++peers_;
    // The socket never buffers more than a whole message and one byte, which
    // is enough to tell an overlong one.
    peer->setReadBufferSize(kHeaderBytes + kMaxPathBytes + 1);
    connect(peer, &QObject::destroyed, this, [this] { --peers_; });
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] { ReadFrom(peer); });
    QTimer::singleShot(peerTimeoutMs_, peer, [this, peer] { Drop(peer); });
    // Bytes may have come with the connection already.
    if (peer->bytesAvailable() > 0) ReadFrom(peer);
  }
}

void PictureHandover::ReadFrom(QLocalSocket* peer) {
  const qint64 available = peer->bytesAvailable();
  if (available < kHeaderBytes) return;
  const QByteArray header = peer->peek(kHeaderBytes);
  const quint32 length = qFromBigEndian<quint32>(header.constData());
  if (length == 0 || length > static_cast<quint32>(kMaxPathBytes)) {
    Drop(peer);
    return;
  }
  const qint64 whole = kHeaderBytes + static_cast<qint64>(length);
  if (available < whole) return;
  if (available > whole) {  // one message per connection
    Drop(peer);
    return;
  }
  peer->skip(kHeaderBytes);
  const QByteArray bytes = peer->read(length);

  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString path = utf8.decode(bytes);
  const bool wellFormed =
      !utf8.hasError() && !path.contains(QChar(u'\0')) && QDir::isAbsolutePath(path);
  Answer answer = wellFormed && take_ ? take_(path) : Answer::kRefused;
  if (answer == Answer::kNone) answer = Answer::kRefused;
  Reply(peer, answer);
}

void PictureHandover::Reply(QLocalSocket* peer, Answer answer) {
  disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
  const char byte = ByteOf(answer);
  peer->write(&byte, 1);
  // Closes once the answer is sent; the peer timeout still ends a peer that
  // does not take it.
  peer->disconnectFromServer();
}

void PictureHandover::Drop(QLocalSocket* peer) {
  disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
  peer->abort();
  peer->deleteLater();
}

PictureHandover::Answer PictureHandover::Offer(const QString& socketPath, const QString& path,
                                               int timeoutMs) {
  const QByteArray utf8 = path.toUtf8();
  if (socketPath.isEmpty() || utf8.isEmpty() || utf8.size() > kMaxPathBytes) return Answer::kNone;
  QByteArray message(kHeaderBytes, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(utf8.size()), message.data());
  message += utf8;

  QLocalSocket socket;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
  bool sent = false;
  // The path goes only to a program of this user's: a socket another user
  // put in the way hears nothing.
  const auto send = [&socket, &message, &sent] {
    if (sent) return;
    sent = true;
    if (SocketPeerIsThisUser(socket.socketDescriptor())) {
      socket.write(message);
    } else {
      socket.abort();
    }
  };
  QObject::connect(&socket, &QLocalSocket::connected, &socket, send);
  socket.connectToServer(socketPath);
  // A refused connection is known at once.
  if (socket.state() == QLocalSocket::UnconnectedState) return Answer::kNone;
  if (socket.state() == QLocalSocket::ConnectedState) send();
  // The events of this thread run meanwhile: in one process (the tests) the
  // listening side answers from this very loop.
  deadline.start(timeoutMs);
  while (socket.bytesAvailable() == 0 && deadline.isActive() &&
         socket.state() != QLocalSocket::UnconnectedState) {
    loop.exec();
  }
  char byte = 0;
  const bool answered = socket.getChar(&byte);
  socket.abort();
  return answered ? AnswerOf(byte) : Answer::kNone;
}

}  // namespace tessellon
