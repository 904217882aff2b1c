// Slicing and uploading the working picture as its publish plan says, and the
// HTML lines for it.
//
// A plan of the whole picture sends it as the picture box holds it (the resized
// copy when a resize has made one since the drop, otherwise the dropped file,
// as they were read then), or encoded in the format chosen. A plan of strips has
// the picture decoded once and cut into them, each written as a PNG file into the
// strip folder of the working folder and uploaded. Every stored picture gets its
// line from the plan; the pictures the service did not store are named
// instead, in one notice for all those refused for the same reason, once the
// last picture has ended (meanwhile the job's progress counts them). Nothing
// is reported stored that was not. A plan that marks pictures stored before
// (a retry, see publish_retry.h) sends only the others, and tells the lines
// of those in their places.
//
// The work blocks until the last upload has ended and touches no window: the
// observer is called on the calling thread as the work goes on.
//
// The strips are encoded on all cores and each is uploaded as soon as it is
// ready by one of `PublishJob::jobs` upload workers, each on its own copy of
// the client and so over a connection of its own, kept alive across its
// requests. The upload host is chosen once before
// the workers start. Lines and notices still appear in strip order, whatever
// order the uploads end in; at most `heldStrips` encoded strips are held at a
// time. A failed strip does not stop the others; an account failure starts no
// further strip, and the strips not sent are counted and named in its notice.
// A damaged picture stores nothing: a picture whose rows are read as the
// strips need them (a JPEG, a PNG, ...) is checked row by row meanwhile, and
// no strip is stored before the check has found it whole. The strips ready
// before then are sent at once in blocks whose join waits for the check, so
// the first request leaves without waiting; a damaged picture's strips are
// never joined and are told as not sent. With one job the strips are sent one
// after the other, in strip order.
//
// Publishing again: the same content under a key the bucket holds counts as
// stored. Other content under such a key is refused with its own notice
// unless the plan chooses to overwrite; then it is replaced, and once every
// picture was sent, the links of the replaced pictures are refreshed on the
// CDN (see storage/cdn_refresh.h) and the answer is shown. A refresh that
// fails is shown too, and never makes a stored picture a failure.
//
// Content names (PublishPlan::names): each picture's key, link and line are
// settled once its bytes are known (content_names.h). A picture whose key the
// bucket holds with the same etag is not sent again: it counts as stored, gets
// its line, and is counted in PublishOutcome::alreadyStored. What a page
// library knows was stored (PublishJob::knownEtag) answers first; otherwise
// one stat asks the service. Nothing is replaced, so nothing is refreshed.
//
// Stopping: the job's stop (PublishJob::stop), requested from any thread, ends
// the upload under way within about a second and starts no further picture. The pictures stored by
// then keep their lines; one line at the end names those the stop left unsent, and the outcome
// lists both.

#ifndef TESSELLON_APP_PUBLISH_PUBLISH_COMMAND_H_
#define TESSELLON_APP_PUBLISH_PUBLISH_COMMAND_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/outcome/publish_note.h"
#include "app/publish/content_names.h"
#include "app/publish/publish_plan.h"
#include "app/workspace/working_picture.h"
#include "storage/cdn_refresh.h"
#include "storage/qiniu_client.h"

namespace tessellon {

// Uploads a publish runs at once unless told otherwise: the window's and
// tessellon-cli's (publish --jobs) default. The most it takes is
// kMaxPublishJobs.
inline constexpr int kDefaultPublishJobs = 4;
inline constexpr int kMaxPublishJobs = 16;

// How a publish spreads its work, and its stop.
// See PublishJob::sendBeforeCheckFromPixels: a 790 x 5000 picture's check
// takes about as long as encoding its first strip.
inline constexpr std::int64_t kSendBeforeCheckFromPixels = 4'000'000;

struct PublishJob {
  int jobs = 1;        // uploads at once, 1..kMaxPublishJobs (1: one after the other)
  int heldStrips = 0;  // encoded strips held at most; 0: jobs, the strips in flight
  int encoders = 0;    // threads that encode strips; 0: one per processor
  // The strips of a picture of at least this many pixels, read as it is
  // sliced, do not wait for the check that it is whole: those ready before it
  // ends go out at once in blocks joined only after it (see above). A smaller
  // picture's check ends about when its first strip is ready, and a strip
  // rather waits for it than costs a second request. 0: every such picture.
  std::int64_t sendBeforeCheckFromPixels = kSendBeforeCheckFromPixels;
  // Requested from any thread (the window's button, a signal), it ends the job
  // early (see "Stopping" above). Empty: the job runs to its end.
  std::stop_token stop;
  // With content names: the etag a page library knows was stored under a key
  // (UTF-8), asked before the service. Empty: the service's stat answers.
  std::function<std::optional<std::string>(const std::string& key)> knownEtag;
};

// The progress of the whole job.
struct PublishProgress {
  int stripsDone = 0;           // pictures whose upload has ended, however it ended
  int strips = 0;               // pictures of the plan
  std::int64_t bytesSent = 0;   // bytes of the pictures sent so far
  std::int64_t bytesKnown = 0;  // bytes of the pictures encoded (or read) so far
  std::int64_t bytesAll = 0;    // bytes of every picture; 0 until all are known
  std::string key;              // the picture under way (UTF-8); empty when none
  // Of `stripsDone`: the pictures the service did not store. Their notices
  // come at the end; this says meanwhile that failures are happening.
  int stripsFailed = 0;
  // Of `stripsDone`: the pictures the bucket held already (content names), not sent again.
  int stripsAlreadyStored = 0;
};

struct PublishObserver {
  // An upload of `key` (UTF-8) is `percent` done.
  std::function<void(const std::string& key, std::int32_t percent)> progress;
  // What the job tells, in the order the output box shows it: each picture's
  // line or why it was not stored, as its upload ends, and the job's own notes
  // (app/present/publish_text.h words them).
  std::function<void(const PublishNote& note)> note;
  // The whole job's progress, whenever it moved.
  std::function<void(const PublishProgress& progress)> jobProgress;
};

// One picture the service stored for the page (or had stored before: a
// retry's storedBefore), as the page library records it.
struct StoredObject {
  std::string key;         // UTF-8
  Text etag;               // the service's content hash of the bytes sent; empty for a
                           // picture stored before, whose bytes this job did not send
  std::int64_t bytes = 0;  // the size of the bytes sent; 0 when not sent
  Text mimeType;           // the type declared with them; empty when not sent
  int index = 0;           // the plan item's: the strip's number, 0 for the whole picture
  StripRect source;        // the part of the working picture it holds
  Text link;               // its address on the site
  std::string line;        // its line as noted (UTF-8, "\r\n" ends it)
};

struct PublishOutcome {
  int uploaded = 0;                    // pictures the service stored in this job
  int failed = 0;                      // pictures it did not
  PublishEnd end = PublishEnd::kNone;  // how the job ended, for the status bar
  bool copyOutput = false;             // put the output box's text on the clipboard
  std::optional<Text> lastLink;        // the new link of the last whole picture
  bool damaged = false;                // the picture's data is cut short or corrupt: nothing sent

  // What happened to each picture of the plan, by key (UTF-8), in plan order.
  std::vector<std::string> stored;          // stored by the service (or before: storedBefore)
  std::vector<std::string> notStored;       // failed, cut short by a stop, or never sent
  std::vector<std::string> replaced;        // of `stored`: those that replaced other content
  std::vector<Text> storedLinks;            // the links of `stored`, in plan order
  std::string storedLines;                  // the lines of `stored`, as noted ("\r\n" ends)
  std::vector<StoredObject> storedObjects;  // one for each of `stored`, in the same order
  // A stop left pictures unsent; the clipboard then gets `storedLines` alone.
  bool cancelled = false;
  // The bucket's region, when the region query (or its cache) told it.
  std::string region;
  // How long the job took, in seconds.
  double seconds = 0;
  // The most encoded strips held at once (0 for a whole picture).
  int peakHeldStrips = 0;
  // Once every strip was encoded: their number and size, and the sample that
  // tells how the format compares with PNG (app/present/strip_size_summary.h
  // words it). Not among the notes, so that what is pasted holds lines only.
  std::optional<StripSizes> sizes;
  // Of `stored`: the pictures the bucket held already under their content
  // names, not sent again (not counted in `uploaded`).
  int alreadyStored = 0;
};

// Runs the command: stores what `plan` says, which MakePublishPlan made from
// this `picture` (with the slice-count field as typed and the site address
// captured at start-up). A plan with a notice stores nothing and shows it.
// Stops early when the job's stop is requested (see above); `client` itself is
// not changed: the job works on its own copy. Replaced
// pictures' links are refreshed through `refreshHost` (as the user writes a
// host; empty: the service's own). The upload host is chosen before the first
// upload (storage/upload_host_choice.h), with the region answers kept in
// `regionCacheFile` (none kept when empty). `job` says how many strips are
// sent at once (one by default: the window and tessellon-cli pass
// kDefaultPublishJobs or what the user chose).
PublishOutcome PublishPicture(const QiniuClient& client, const WorkingPicture& picture,
                              const PublishPlan& plan, const std::filesystem::path& workingFolder,
                              const PublishObserver& observer,
                              const Text& refreshHost = kDefaultRefreshHost,
                              const std::filesystem::path& regionCacheFile = {},
                              const PublishJob& job = {});

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_PUBLISH_COMMAND_H_
