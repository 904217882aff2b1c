// Waiting on the GUI thread for the result of a background helper of the
// window (PreviewDecoder, CutProfileWorker, DropReader): the events keep
// running meanwhile, so the result's queued delivery can arrive. For tests and
// for callers that must see the result before going on; GUI thread only.

#ifndef TESSELLON_WINDOW_WAIT_FOR_DELIVERY_H_
#define TESSELLON_WINDOW_WAIT_FOR_DELIVERY_H_

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace tessellon {

// Runs events until `helper` emits `delivered` or `timeoutMs` have passed;
// returns whether the helper is no longer busy. True at once when it is not.
template <typename Helper, typename Signal>
bool WaitForDelivery(Helper* helper, Signal delivered, int timeoutMs) {
  if (!helper->IsBusy()) return true;
  QEventLoop loop;
  QObject::connect(helper, delivered, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return !helper->IsBusy();
}

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_WAIT_FOR_DELIVERY_H_
