// StopSignals: while an object lives, SIGINT and SIGTERM no longer end the
// process at once; they request a stop that the work under way watches (a
// job's stop token), so the work can stop in order, clean up after itself and
// report what it finished.
//
// The handler only records the signal in lock-free atomics and writes a byte
// to a pipe, which is all a signal handler may safely do; a thread of the
// object's own reads the pipe and requests the stop outside the handler. A
// second signal of the same kind ends the process the default way, so a stop
// that hangs can still be forced. A signal the process ignored when the object
// was made stays ignored. The handlers in force before are restored when the
// object goes.
//
// On Windows the console's control events stand for the two signals: Ctrl+C and
// Ctrl+Break for SIGINT, closing the console, logging off and shutting down for
// SIGTERM (stop_signals_windows.cpp); the system calls the handler on a thread of
// its own, which requests the stop itself.
//
// One object at a time in a process, made and destroyed on one thread (the
// token may be used on any). It cannot be copied.

#ifndef TESSELLON_PLATFORM_STOP_SIGNALS_H_
#define TESSELLON_PLATFORM_STOP_SIGNALS_H_

#include <stop_token>
#include <thread>

namespace tessellon {

class StopSignals {
 public:
  // Catches SIGINT and SIGTERM from now on; clears the flag.
  StopSignals();
  // Restores the handlers that were in force before.
  ~StopSignals();

  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Stopped once SIGINT or SIGTERM arrived (a moment after the signal); it
  // stays stopped for the object's life.
  std::stop_token token() const { return stop_.get_token(); }
  // The first of the two signals that arrived, or 0.
  int signal() const;
  // The exit status a program stopped by signal() ends with by convention:
  // 128 + the signal's number (130 for SIGINT, 143 for SIGTERM); `status` when
  // no signal arrived.
  int ExitStatus(int status) const;

 private:
  std::stop_source stop_;
  std::thread watcher_;  // requests stop_ when the handler has written to the pipe (POSIX)
};

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_STOP_SIGNALS_H_
