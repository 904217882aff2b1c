#include "app/publish/strip_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/picture_slicing.h"

namespace tessellon {
namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);

// What the slicer, the workers and the calling thread share, under `mutex`.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;  // anything any of them may wait for
  std::map<int, Bytes> ready;       // encoded strips no worker has taken yet
  std::vector<bool> accepted;       // by strip: taken from the encoders
  int nextAccepted = 0;             // the first strip not yet taken from the encoders
  int nextSent = 0;                 // in order: the strip the workers take next
  PipelineState state;
  bool slicingOver = false;
  bool sliced = false;
  DecodeFailure why = DecodeFailure::kNone;
  bool stop = false;    // start no further strip
  int workersLeft = 0;  // workers still running
  bool news = false;    // something happened since the last tick
};

}  // namespace

PipelineResult RunStripPipeline(const Bytes& picture, const std::vector<StripRect>& layout,
                                int direction, const PipelineLimits& limits, const SendStrip& send,
                                const std::function<bool()>& stopRequested,
                                const std::function<void(const PipelineState&)>& tick,
                                const StripFormat& format) {
  const int jobs = std::max(1, limits.jobs);
  const int bound = limits.heldStrips > 0 ? limits.heldStrips : jobs + 2;
  const int count = static_cast<int>(layout.size());
  Shared shared;
  shared.accepted.assign(layout.size(), false);
  StripSample sample;  // written by the slicing thread, read once it has ended

  // Called by the encoders: waits for room, so that no more than `bound`
  // encoded strips are ever held. In order, the encoders still hand the strips
  // over as they end, in any order: the others leave one place free for the
  // first strip not yet handed over, which the workers will wait for, so that
  // it always finds room.
  StripSink sink = [&](int index, Bytes&& strip) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.changed.wait(lock, [&] {
      const int held = shared.state.held;
      return shared.stop || (held < bound &&
                             (!limits.inOrder || index == shared.nextAccepted || held + 1 < bound));
    });
    if (shared.stop) return false;
    shared.accepted[static_cast<std::size_t>(index)] = true;
    while (shared.nextAccepted < count &&
           shared.accepted[static_cast<std::size_t>(shared.nextAccepted)]) {
      ++shared.nextAccepted;
    }
    PipelineState& state = shared.state;
    ++state.held;
    state.peakHeld = std::max(state.peakHeld, state.held);
    ++state.stripsEncoded;
    state.bytesEncoded += static_cast<std::int64_t>(strip.size());
    state.allEncoded = state.stripsEncoded == count;
    shared.ready.emplace(index, std::move(strip));
    shared.news = true;
    shared.changed.notify_all();
    return true;
  };

  auto work = [&](int worker) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
      auto next = [&] {
        return limits.inOrder ? shared.ready.find(shared.nextSent) : shared.ready.begin();
      };
      shared.changed.wait(
          lock, [&] { return shared.stop || next() != shared.ready.end() || shared.slicingOver; });
      auto first = next();
      if (shared.stop || first == shared.ready.end()) break;
      ++shared.nextSent;
      const int index = first->first;
      Bytes strip = std::move(first->second);
      shared.ready.erase(first);
      lock.unlock();
      const bool goOn = send(worker, index, strip);
      strip = Bytes();
      lock.lock();
      --shared.state.held;
      if (!goOn) shared.stop = true;
      shared.news = true;
      shared.changed.notify_all();
    }
    --shared.workersLeft;
    shared.news = true;
    shared.changed.notify_all();
  };

  auto slice = [&] {
    DecodeFailure why = DecodeFailure::kNone;
    const bool sliced =
        SlicePictureTo(picture, layout, direction, sink, limits.encoders, &why, format, &sample);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.slicingOver = true;
    shared.sliced = sliced;
    shared.why = why;
    if (!sliced) shared.stop = true;  // a picture that does not decode sends no more
    shared.news = true;
    shared.changed.notify_all();
  };

  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.workersLeft = jobs;
  }
  try {
    for (int w = 0; w < jobs; ++w) {
      threads.emplace_back(work, w);
    }
  } catch (...) {
    // Fewer workers than asked for share the strips.
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.workersLeft = static_cast<int>(threads.size());
    if (threads.empty()) shared.stop = true;
  }
  try {
    threads.emplace_back(slice);
  } catch (...) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.slicingOver = true;
    shared.stop = true;
    shared.changed.notify_all();
  }

  for (;;) {
    const bool stopNow = stopRequested && stopRequested();
    PipelineState state;
    bool over = false;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      if (stopNow && !shared.stop) {
        shared.stop = true;
        shared.changed.notify_all();
      }
      shared.changed.wait_for(lock, kTickInterval, [&] {
        return shared.news || (shared.slicingOver && shared.workersLeft == 0);
      });
      shared.news = false;
      state = shared.state;
      over = shared.slicingOver && shared.workersLeft == 0;
    }
    if (tick) tick(state);
    if (over) break;
  }
  for (std::thread& thread : threads) thread.join();

  PipelineResult result;
  result.sliced = shared.sliced;
  result.why = shared.why;
  result.state = shared.state;
  result.sample = sample;
  if (tick) tick(result.state);
  return result;
}

}  // namespace tessellon
