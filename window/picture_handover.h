// The hand-over of a picture from a new start of the program to the copy that
// already runs. A file manager's "Open with" starts the program again with the
// picture; only one copy may run, so the new copy offers the picture to the
// running window and ends, instead of losing it.
//
// The running copy listens on a local socket beside its single-instance lock
// file (SocketPath), open to the user only; on Windows on a named pipe of the
// user's session. A new copy connects and sends one
// message: the length of the path in bytes (4 bytes, big-endian), then the
// picture's absolute path in UTF-8, at most kMaxPathBytes. The running copy
// answers one byte, '1' when its window took the path as a drop, and closes
// the connection. A refusal says why when the window knows: 'u' while an
// upload runs, 'd' while a dialog waits for an answer, '0' otherwise (an
// unusable path, a window closing); the new copy tells its user so.
//
// The path is untrusted input: the listening side passes on only a well-formed
// absolute path (valid UTF-8, no NUL), which then goes through the window's
// usual drop checks. It reads without blocking: a peer that sends too much is
// dropped at once, one that has not sent a whole message within the peer
// timeout is dropped then, and only a few peers are served at a time.
//
// Everything runs on the thread that owns the object (the GUI thread).

#ifndef TESSELLON_WINDOW_PICTURE_HANDOVER_H_
#define TESSELLON_WINDOW_PICTURE_HANDOVER_H_

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace tessellon {

class PictureHandover : public QObject {
  Q_OBJECT

 public:
  // The longest path a message may carry, in bytes.
  static constexpr int kMaxPathBytes = 16384;
  // How long a peer may take to send its whole message.
  static constexpr int kDefaultPeerTimeoutMs = 3000;
  // How many peers are served at once; more are turned away.
  static constexpr int kMaxPeers = 8;

  // The running copy's answer to an offer, as the new copy learns it.
  enum class Answer {
    kNone,           // no answer: nothing listens, or none came in time
    kTaken,          // the window took the picture as a drop
    kRefused,        // refused, for no reason it names
    kBusyUploading,  // refused: an upload runs
    kBusyDialog,     // refused: a dialog of the program waits for an answer
  };

  // Decides about an offered path (absolute, already checked to be well
  // formed): kTaken when the window takes it, else why not (not kNone).
  using Taker = std::function<Answer(const QString& path)>;

  explicit PictureHandover(Taker take, QObject* parent = nullptr);
  ~PictureHandover() override;

  PictureHandover(const PictureHandover&) = delete;
  PictureHandover& operator=(const PictureHandover&) = delete;

  // The socket that belongs to the lock `lockName` in `folder` (empty: the
  // runtime folder): "<folder>/<lockName>.socket". On Windows the name of a
  // pipe of this session's (HandoverPipeName); `folder` is not used there.
  static QString SocketPath(const std::string& lockName, const std::filesystem::path& folder);

  // Listens at `socketPath`, first removing a socket file a copy left behind
  // when it ended without closing. Call only while holding the single-instance
  // lock the path belongs to: no other copy can be listening there then. False
  // when it cannot listen; the program runs on without hand-over.
  bool Listen(const QString& socketPath);
  // Stops listening and removes the socket file; peers being served are
  // dropped. Also done by the destructor.
  void Close();
  bool IsListening() const;

  // A peer that has not sent its whole message after `ms` is dropped.
  void SetPeerTimeout(int ms) { peerTimeoutMs_ = ms; }

  // The new copy's side: offers `path` (absolute) to the copy listening at
  // `socketPath` and waits up to `timeoutMs` for its answer, running this
  // thread's events meanwhile. The running copy's answer: kTaken only when it
  // took the path; kNone when nothing listens there, the path is too long or
  // no answer comes in time; an answer the program does not know is kRefused.
  static Answer Offer(const QString& socketPath, const QString& path, int timeoutMs = 2000);

 private:
  void AcceptPeers();
  // Reads what `peer` has sent so far and answers once its message is whole.
  void ReadFrom(QLocalSocket* peer);
  void Reply(QLocalSocket* peer, Answer answer);
  void Drop(QLocalSocket* peer);

  Taker take_;
  QLocalServer* server_ = nullptr;
  int peerTimeoutMs_ = kDefaultPeerTimeoutMs;
  int peers_ = 0;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PICTURE_HANDOVER_H_
