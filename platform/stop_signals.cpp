#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tessellon {
namespace {

// What the handler touches: the first signal, and the pipe it wakes the
// watcher through (-1 while there is none).
std::atomic<int> stopSignal{0};
std::atomic<int> wakeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  const int fd = wakeWriteEnd.load();
  if (fd >= 0) {
    const char byte = 's';
    // A full pipe already holds a wake-up; write(2) may be called here.
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  }
}

// The byte the destructor writes to end the watcher.
constexpr char kQuit = 'q';

constexpr int kSignals[] = {SIGINT, SIGTERM};
// The handlers in force before the object, restored when it goes.
struct sigaction previous[2];

}  // namespace

StopSignals::StopSignals() {
  stopSignal.store(0);
  int ends[2] = {-1, -1};
  if (pipe(ends) == 0) {
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);  // the handler never blocks
    wakeWriteEnd.store(ends[1]);
    watcher_ = std::thread([readEnd = ends[0], stop = stop_]() mutable {
      char byte = 0;
      for (;;) {
        const ssize_t got = read(readEnd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kQuit) break;
        stop.request_stop();
      }
      close(readEnd);
    });
  }
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The first signal of a kind is caught; the next one acts as if none were.
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 2; ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    // A signal the process was started to ignore (a background job of a
    // script) stays ignored.
    if (previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  const int writeEnd = wakeWriteEnd.exchange(-1);
  if (writeEnd < 0) return;
  // Blocking again, so that the quit byte goes in behind any wake-up.
  fcntl(writeEnd, F_SETFL, 0);
  [[maybe_unused]] ssize_t written = write(writeEnd, &kQuit, 1);
  if (watcher_.joinable()) watcher_.join();
  close(writeEnd);
}

int StopSignals::signal() const { return stopSignal.load(); }

int StopSignals::ExitStatus(int status) const {
  const int caught = signal();
  return caught == 0 ? status : 128 + caught;
}

}  // namespace tessellon
