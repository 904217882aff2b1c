#include "platform/stop_signals.h"

#include <signal.h>

namespace tessellon {
namespace {

// What the handler writes; nothing else is touched in it.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  stopRequested.store(true);
}

constexpr int kSignals[] = {SIGINT, SIGTERM};
// The handlers in force before the object, restored when it goes.
struct sigaction previous[2];

}  // namespace

StopSignals::StopSignals() {
  stopRequested.store(false);
  stopSignal.store(0);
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
}

const std::atomic<bool>& StopSignals::flag() const { return stopRequested; }

int StopSignals::signal() const { return stopSignal.load(); }

int StopSignals::ExitStatus(int status) const {
  const int caught = signal();
  return caught == 0 ? status : 128 + caught;
}

}  // namespace tessellon
