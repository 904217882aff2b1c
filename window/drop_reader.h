// DropReader: reads and measures a dropped (opened, pasted, handed-over)
// picture off the GUI thread, so that a picture of a gigabyte never freezes the
// window: typing, menus and a later drop go on while it is read.
//
// Each Read abandons the read before it (a second drop replaces the first; the
// abandoned one stops at its next 16 MB piece and is never delivered), so only
// the latest read's outcome arrives, through Read's signal on the GUI thread.
// The outcome is that of ReadDroppedPicture: the working folder is untouched,
// and the receiver settles it (SettleDroppedPicture) when it takes the
// picture. The object is created, used and destroyed on the GUI thread; its
// destructor stops and joins every worker.

#ifndef TESSELLON_WINDOW_DROP_READER_H_
#define TESSELLON_WINDOW_DROP_READER_H_

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "app/workspace/drop_command.h"
#include "window/latest_request_threads.h"

namespace tessellon {

class DropReader : public QObject {
  Q_OBJECT

 public:
  // How one request reads: ReadDroppedPicture of the dropped files, or
  // ReadPastedPicture of a pasted picture's file.
  using Reading = std::function<DropOutcome(std::stop_token stop)>;

  explicit DropReader(QObject* parent = nullptr);
  ~DropReader() override;

  DropReader(const DropReader&) = delete;
  DropReader& operator=(const DropReader&) = delete;

  // Starts `reading` of `file` (the file taken, for the status while it is
  // read) as the latest request; Read follows once it is done.
  void Start(std::filesystem::path file, Reading reading);
  // Abandons the read running, if any: nothing more is delivered.
  void Cancel();

  // True from a Start until its outcome has been delivered or it was abandoned.
  bool IsBusy() const { return threads_.IsBusy(); }
  // The file of the read running (empty when none).
  const std::filesystem::path& file() const { return file_; }
  // Runs the GUI thread's events until the latest read is delivered, or
  // `timeoutMs` has passed; false on the time-out.
  bool WaitUntilDone(int timeoutMs = 60000);

 signals:
  // The outcome of the latest read, as a shared value (its picture may be a
  // gigabyte: it is moved out by the receiver, never copied).
  void Read(std::shared_ptr<DropOutcome> outcome);

 private:
  void Deliver(std::uint64_t request, std::shared_ptr<DropOutcome> outcome);

  LatestRequestThreads threads_;
  std::filesystem::path file_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_DROP_READER_H_
