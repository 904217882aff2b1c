// How long the window stops answering while a large picture is dropped, side by
// side in one run: the drop read on the GUI thread (DropPicture called there,
// as the window did before its reads moved to DropReader) against the window's
// own drop (MainWindow::OnFileDropped, read off the GUI thread).
//
// The picture is a 1000 x 20000 PNG padded after its end to SIZE_MB megabytes
// (default 900; a sparse tail, so the figure is the program's work, not the
// disk's). For each way, a 10 ms timer ticks on the GUI thread from the drop
// until the picture is taken; the longest gap between two ticks is how long a
// person's key press would have waited. Runs on Qt's offscreen platform.
//
// Usage: window_drop_bench [SIZE_MB] [ROUNDS]

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/workspace/drop_command.h"
#include "platform/temporary_folder.h"
#include "storage/qiniu_client.h"
#include "window/main_window.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

struct Gaps {
  qint64 longestMs = 0;
  qint64 totalMs = 0;
};

// Runs `start` on the GUI thread and its events until `done` holds, ticking a
// 10 ms timer meanwhile; the longest gap between ticks (or from the start to
// the first tick) and the whole time.
Gaps Measure(const std::function<void()>& start, const std::function<bool()>& done) {
  QElapsedTimer clock;
  Gaps gaps;
  qint64 last = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    gaps.longestMs = std::max(gaps.longestMs, now - last);
    last = now;
  });
  clock.start();
  ticker.start();
  QTimer::singleShot(0, start);
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  gaps.longestMs = std::max(gaps.longestMs, clock.elapsed() - last);
  gaps.totalMs = clock.elapsed();
  return gaps;
}

int Run(int sizeMb, int rounds) {
  TemporaryFolder folder;
  const fs::path picture = folder.path() / "long.png";
  QImage page(1000, 20000, QImage::Format_RGB888);
  page.fill(Qt::white);
  if (!page.save(QString::fromStdString(picture.string()), "PNG")) return 1;
  fs::resize_file(picture, static_cast<std::uintmax_t>(sizeMb) << 20);
  const fs::path working = folder.path() / "temp";

  QiniuClient client;
  WindowEnvironment environment;
  environment.paths = {folder.path() / "qnconfig.ini", working};
  environment.instanceLockFolder = folder.path();
  MainWindow window(client, environment);

  std::printf("picture: 1000 x 20000 PNG padded to %d MB; %d rounds\n", sizeMb, rounds);
  std::printf("%-24s %18s %14s\n", "way", "longest gap (ms)", "total (ms)");
  qint64 worstOnGui = 0;
  qint64 worstOff = 0;
  for (int round = 0; round < rounds; ++round) {
    bool taken = false;
    const Gaps onGui = Measure(
        [&] {
          DropOutcome outcome = DropPicture({picture}, working);
          taken = outcome.picture.has_value();
        },
        [&] { return taken; });
    bool dropped = false;
    const Gaps off = Measure(
        [&] {
          window.OnFileDropped({picture});
          dropped = true;
        },
        [&] { return dropped && !window.IsReadingDrop(); });
    // The picture box's copy is decoded before the next round starts.
    window.WaitForPreview();
    std::printf("%-24s %18lld %14lld\n", "read on the GUI thread",
                static_cast<long long>(onGui.longestMs), static_cast<long long>(onGui.totalMs));
    std::printf("%-24s %18lld %14lld\n", "window's drop", static_cast<long long>(off.longestMs),
                static_cast<long long>(off.totalMs));
    worstOnGui = std::max(worstOnGui, onGui.longestMs);
    worstOff = std::max(worstOff, off.longestMs);
    window.OnClearClicked();
  }
  std::printf(
      "longest gap, worst round: GUI thread %lld ms, window's drop %lld ms (ratio %.3f)\n",
      static_cast<long long>(worstOnGui), static_cast<long long>(worstOff),
      worstOnGui > 0 ? static_cast<double>(worstOff) / static_cast<double>(worstOnGui) : 0.0);
  return 0;
}

}  // namespace
}  // namespace tessellon

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int sizeMb = argc > 1 ? std::atoi(argv[1]) : 900;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (sizeMb < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: window_drop_bench [SIZE_MB] [ROUNDS]\n");
    return 2;
  }
  return tessellon::Run(sizeMb, rounds);
}
