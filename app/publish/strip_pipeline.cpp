#include "app/publish/strip_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/ordered_queue.h"
#include "engine/worker_pool.h"
#include "imaging/picture_slicing.h"

namespace tessellon {
namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);

// What the slicer and the upload workers tell the calling thread, under
// `mutex`: the state it ticks with, whether anything moved since the last
// tick, and whether the job is over.
struct Board {
  std::mutex mutex;
  std::condition_variable changed;  // news, or the last thread ended
  PipelineState state;
  int running = 0;    // threads of the job still running (or still to start)
  bool news = false;  // something happened since the last tick
  bool sliced = false;
  DecodeFailure why = DecodeFailure::kNone;

  template <typename Change>
  void Update(Change change) {
    std::lock_guard<std::mutex> lock(mutex);
    change(state);
    news = true;
    changed.notify_all();
  }
  // `threads` of the job have ended (or will never start).
  void Ended(int threads) {
    std::lock_guard<std::mutex> lock(mutex);
    running -= threads;
    news = true;
    changed.notify_all();
  }
};

}  // namespace

PipelineResult RunStripPipeline(const Bytes& picture, const std::vector<StripRect>& layout,
                                int direction, const PipelineLimits& limits, const SendStrip& send,
                                std::stop_token stop,
                                const std::function<void(const PipelineState&)>& tick,
                                const StripFormat& format) {
  const int jobs = std::max(1, limits.jobs);
  const int bound = limits.heldStrips > 0 ? limits.heldStrips : jobs;
  const int count = static_cast<int>(layout.size());
  Board board;
  StripSample sample;  // written by the slicer, read once it has ended
  // Encoded strips from the moment the slicer hands them over until a worker
  // has sent them: never more than `bound`. In order, the queue keeps a place
  // for the first strip not yet handed over, which the workers wait for.
  OrderedQueue<Bytes> strips(bound, limits.inOrder);
  // The slicer and the workers; a stop of the caller's reaches all of them.
  // Declared last, so that its threads end before what they use goes.
  WorkerPool pool(stop);

  // Called by the encoders: waits for room, which holds back the encoding and
  // the decoding behind it. Refuses once the job is stopped.
  StripSink sink = [&](int index, Bytes&& strip) {
    const auto bytes = static_cast<std::int64_t>(strip.size());
    if (!strips.Push(index, std::move(strip), pool.Token())) return false;
    board.Update([&](PipelineState& state) {
      ++state.held;
      state.peakHeld = std::max(state.peakHeld, state.held);
      ++state.stripsEncoded;
      state.bytesEncoded += bytes;
      state.allEncoded = state.stripsEncoded == count;
    });
    return true;
  };

  auto upload = [&](int worker, std::stop_token halt) {
    while (std::optional<std::pair<int, Bytes>> taken = strips.Pop(halt)) {
      bool goOn = false;
      {
        const Bytes strip = std::move(taken->second);  // its bytes go before its place is freed
        goOn = send(worker, taken->first, strip);
      }
      // The stop comes before the place is freed, so that no encoder waiting
      // for that place hands over another strip.
      if (!goOn) pool.RequestStop();
      // The board counts one strip fewer before the queue frees its place, so
      // that the held count it reports never passes the queue's bound.
      board.Update([](PipelineState& state) { --state.held; });
      strips.Release();
    }
    board.Ended(1);
  };

  auto slice = [&](int, std::stop_token) {
    DecodeFailure why = DecodeFailure::kNone;
    const bool sliced =
        SlicePictureTo(picture, layout, direction, sink, limits.encoders, &why, format, &sample);
    // A picture that does not decode sends no more: the stop comes before the
    // close, so that no worker takes a strip still waiting.
    if (!sliced) pool.RequestStop();
    strips.Close();
    {
      std::lock_guard<std::mutex> lock(board.mutex);
      board.sliced = sliced;
      board.why = why;
    }
    board.Ended(1);
  };

  {
    std::lock_guard<std::mutex> lock(board.mutex);
    board.running = jobs + 1;
  }
  // Fewer workers than asked for share the strips; with none, nothing is sent.
  const int workers = pool.Start(jobs, upload);
  if (workers == 0) pool.RequestStop();
  if (workers < jobs) board.Ended(jobs - workers);
  if (pool.Start(1, slice) == 0) {
    pool.RequestStop();
    strips.Close();
    board.Ended(1);
  }

  for (;;) {
    PipelineState state;
    bool over = false;
    {
      std::unique_lock<std::mutex> lock(board.mutex);
      board.changed.wait_for(lock, kTickInterval, [&] { return board.news || board.running == 0; });
      board.news = false;
      state = board.state;
      over = board.running == 0;
    }
    if (tick) tick(state);
    if (over) break;
  }
  pool.Wait();

  PipelineResult result;
  result.sliced = board.sliced;
  result.why = board.why;
  result.state = board.state;
  result.sample = sample;
  if (tick) tick(result.state);
  return result;
}

}  // namespace tessellon
