#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/stop_signals.h"

namespace tessellon {
namespace {

std::atomic<int> stopSignal{0};
// The object's stop source while one lives.
std::atomic<std::stop_source*> current{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  // The second event of the kind acts as if no handler were there.
  if (!stopSignal.compare_exchange_strong(none, signal)) return FALSE;
  if (std::stop_source* source = current.load()) source->request_stop();
  // Closing the console ends the process when the handler returns: the work
  // gets the time the system allows (a few seconds) to stop in order.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::Sleep(5000);
  }
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  stopSignal.store(0);
  current.store(&stop_);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  current.store(nullptr);
}

int StopSignals::signal() const { return stopSignal.load(); }

int StopSignals::ExitStatus(int status) const {
  const int caught = signal();
  return caught == 0 ? status : 128 + caught;
}

}  // namespace tessellon
