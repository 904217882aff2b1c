// RunStripPipeline: the picture cut into strips and each encoded strip handed
// to one of several upload workers as soon as it is ready, with at most a
// bounded number of encoded strips held in memory at a time. The picture is
// decoded once (see SlicePictureTo); the strips are encoded on all cores. The
// job runs on the engine: the slicer and the upload workers on one WorkerPool,
// the encoded strips handed over through an OrderedQueue that holds them.
//
// Threads: RunStripPipeline is called on one thread and blocks until every
// thread it started has ended. `send` runs on the worker threads (up to `jobs`
// at once; worker w always on the same thread, so it may use state of its own
// such as a client copy); `tick` runs on the calling thread only. The stop
// token may be stopped from any thread. Internal to the publish command.

#ifndef TESSELLON_APP_PUBLISH_STRIP_PIPELINE_H_
#define TESSELLON_APP_PUBLISH_STRIP_PIPELINE_H_

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "codec/text.h"
#include "imaging/decode_failure.h"
#include "imaging/picture_slicing.h"
#include "imaging/strip_layout.h"

namespace tessellon {

struct PipelineLimits {
  int jobs = 1;        // upload workers (at least 1)
  int heldStrips = 0;  // encoded strips held at most; 0 or less: jobs, the strips in flight
  int encoders = 0;    // encoding threads; 0: one per processor
  // The workers take the strips strictly in layout order, each waiting for the
  // next one to be encoded (one worker: one strip after the other, in order).
  bool inOrder = false;
};

// What the pipeline has done so far.
struct PipelineState {
  int stripsEncoded = 0;          // strips encoded and accepted
  std::int64_t bytesEncoded = 0;  // their bytes
  bool allEncoded = false;        // every strip of the layout was encoded
  int held = 0;                   // encoded strips in memory: waiting or being sent
  int peakHeld = 0;               // the most that were ever held at once
};

struct PipelineResult {
  bool sliced = false;                       // every strip was encoded (false too after a stop)
  DecodeFailure why = DecodeFailure::kNone;  // why the picture did not decode
  PipelineState state;                       // at the end
  StripSample sample;  // one strip also measured as PNG (a format other than PNG)
};

// Sends one strip (its index in the layout and its bytes) on worker `worker`;
// false stops the job: no further strip is handed to a worker.
using SendStrip = std::function<bool(int worker, int index, const Bytes& strip)>;

// Cuts `picture` along `layout` and hands every strip to `send`, the strips
// being taken by the workers in layout order as far as they are ready (all of
// them in layout order with `limits.inOrder`).
// Stops starting strips once `send` returns false, `stop` is requested or the
// picture turns out not to decode; the strips under way end as `send` ends
// them, and the strips encoded but not yet taken are dropped. `tick` is called with the state
// whenever a strip was encoded or sent, at least every 100 ms, and once more
// at the end. The strips are encoded in `format` (see SlicePictureTo).
PipelineResult RunStripPipeline(const Bytes& picture, const std::vector<StripRect>& layout,
                                int direction, const PipelineLimits& limits, const SendStrip& send,
                                std::stop_token stop,
                                const std::function<void(const PipelineState&)>& tick,
                                const StripFormat& format = {});

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_STRIP_PIPELINE_H_
