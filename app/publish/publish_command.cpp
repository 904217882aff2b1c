#include "app/publish/publish_command.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/publish/strip_pipeline.h"
#include "app/workspace/picture_naming.h"
#include "app/workspace/working_folder.h"
#include "codec/encoding.h"
#include "engine/worker_pool.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "imaging/strip_format.h"
#include "platform/file_io.h"
#include "storage/account_failure.h"
#include "storage/etag.h"
#include "storage/upload_host_choice.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

// How the upload of one picture ended.
struct StripAttempt {
  bool stored = false;         // the service stored it
  bool before = false;         // stored by an earlier job of the page: not sent again
  bool alreadyStored = false;  // held by the bucket under its content name: not sent again
  bool cutShort = false;       // a stop ended it before the service did
  ServiceResult result;        // of the upload; empty when none was sent
  Reason reason;               // why it was not stored
  // Of bytes that were stored: their etag, size and declared type.
  Text etag;
  std::int64_t bytes = 0;
  Text mimeType;
};

// Notes in `attempt` what was sent, once the service stored it.
void NoteSent(StripAttempt& attempt, const Bytes& bytes, const Text& mimeType) {
  if (!attempt.stored) return;
  attempt.etag = EtagOf(bytes);
  attempt.bytes = static_cast<std::int64_t>(bytes.size());
  attempt.mimeType = mimeType;
}

class Publisher {
 public:
  Publisher(QiniuClient& client, const PublishObserver& observer, const PublishPlan& plan,
            const fs::path& regionCacheFile, const KnownEtag& knownEtag)
      : client_(client),
        observer_(observer),
        overwrite_(plan.overwrite),
        contentNames_(plan.names == NameMode::kContent),
        knownEtag_(knownEtag),
        hosts_(client, regionCacheFile) {}

  // With content names: true when the bucket holds `bytes` under `item`'s
  // (settled) key already, as the page library or else one stat through
  // `client` says; false with original names and once the job is stopped.
  // Callable from any worker thread; the library is asked one call at a time.
  bool AlreadyStored(const QiniuClient& client, const PublishItem& item, const Bytes& bytes) {
    if (!contentNames_ || Cancelled()) return false;
    KnownEtag known;
    if (knownEtag_) {
      known = [this](const std::string& key) {
        std::lock_guard<std::mutex> lock(knownMutex_);
        return knownEtag_(key);
      };
    }
    return CheckStored(client, item.key, EtagOf(bytes), known).holds == KeyHolds::kSame;
  }

  // Uploads `bytes` as `item` on the calling thread; notes its line when the
  // service stored it, why otherwise, and nothing for a refusal of the account
  // (accountFailure): the caller ends the job with one note. A `writeError`
  // that is not kNone is a failure before any upload. `mimeType` is declared
  // as the type of the bytes.
  bool Upload(const Bytes& bytes, const PublishItem& item, const Reason& writeError,
              const ProgressCallback& told, const Text& mimeType) {
    const std::string shownKey = AnsiToUtf8(item.key);
    StripAttempt attempt;
    if (!writeError.ok()) {
      attempt.reason = writeError;
    } else {
      ProgressCallback progress = [this, &shownKey, &told](std::int32_t percent) {
        if (observer_.progress) observer_.progress(shownKey, percent);
        if (told) told(percent);
      };
      const ExistingKey existing = overwrite_ ? ExistingKey::kReplace : ExistingKey::kKeep;
      attempt.result = hosts_.Upload(
          [&] { return client_.StoreBytesResult(bytes, item.key, progress, existing, mimeType); });
      attempt.stored = attempt.result.done;
      if (!attempt.stored) attempt.reason = ServiceReason(attempt.result);
      attempt.cutShort = !attempt.stored && Cancelled();
      NoteSent(attempt, bytes, mimeType);
    }
    lastResult = attempt.result;
    Record(item, attempt);
    return attempt.stored;
  }

  // Counts the upload `attempt` of `item` in the outcome and notes its line,
  // or keeps why it failed for TellFailures (nothing for an account failure:
  // the caller notes one for the job). On the calling thread only.
  void Record(const PublishItem& item, const StripAttempt& attempt) {
    const std::string shownKey = AnsiToUtf8(item.key);
    if (attempt.stored) {
      if (attempt.alreadyStored) {
        ++outcome.alreadyStored;
      } else if (!attempt.before) {
        ++outcome.uploaded;
      }
      outcome.stored.push_back(shownKey);
      outcome.storedLinks.push_back(item.link);
      const std::string line = AnsiToUtf8(item.line);
      outcome.storedLines += line;
      outcome.storedObjects.push_back({shownKey, attempt.etag, attempt.bytes, attempt.mimeType,
                                       item.index, item.source, item.link, line});
      PublishNote note;
      note.key = shownKey;
      note.line = line;
      Tell(std::move(note));
      if (attempt.result.replaced) {
        outcome.replaced.push_back(shownKey);
        replacedLinks_.push_back(item.link);
      }
    } else if (attempt.cutShort) {
      Skip(item);
    } else if (AccountFailureOf(attempt.result) != AccountFailure::kNone) {
      ++outcome.failed;
      outcome.notStored.push_back(shownKey);
    } else {
      ++outcome.failed;
      outcome.notStored.push_back(shownKey);
      auto same = std::find_if(failures_.begin(), failures_.end(), [&](const PublishNote& note) {
        return SameReason(note.reason, attempt.reason);
      });
      if (same == failures_.end()) {
        PublishNote note;
        note.kind = PublishNote::Kind::kNotStored;
        note.reason = attempt.reason;
        same = failures_.insert(failures_.end(), std::move(note));
      }
      same->keys.push_back(shownKey);
    }
  }

  // Notes the pictures not stored so far: one note for each reason, in the
  // order the reasons first came, naming its pictures in plan order.
  void TellFailures() {
    for (PublishNote& note : failures_) Tell(std::move(note));
    failures_.clear();
  }

  // Sends `strip` as `item` on a worker's own `client`: the upload host as
  // this job's client has it now, moved as the chooser says after a try.
  // Callable from any worker thread.
  // With `beforeJoin`, the strip goes in blocks whose join waits for it (see
  // QiniuClient::JoinGate), even when one form would carry it.
  StripAttempt SendStrip(QiniuClient& worker, const Bytes& strip, const PublishItem& item,
                         const ProgressCallback& progress, const Text& mimeType,
                         const QiniuClient::JoinGate& beforeJoin = nullptr) {
    StripAttempt attempt;
    const ExistingKey existing = overwrite_ ? ExistingKey::kReplace : ExistingKey::kKeep;
    bool moved = false;
    for (;;) {
      Text host;
      {
        std::lock_guard<std::mutex> lock(hostsMutex_);
        host = client_.uploadHost();
      }
      if (worker.uploadHost() != host) worker.MoveUploadHost(host);
      attempt.result =
          beforeJoin
              ? worker.UploadBytesResult(strip, item.key, progress, existing, mimeType, beforeJoin)
              : worker.StoreBytesResult(strip, item.key, progress, existing, mimeType);
      std::lock_guard<std::mutex> lock(hostsMutex_);
      if (!hosts_.SendAgain(attempt.result, host, moved)) break;
    }
    attempt.stored = attempt.result.done;
    if (!attempt.stored) attempt.reason = ServiceReason(attempt.result);
    attempt.cutShort = !attempt.stored && Cancelled();
    NoteSent(attempt, strip, mimeType);
    return attempt;
  }

  // Chooses the upload host before the workers start (see upload_host_choice.h).
  void ChooseHosts() { hosts_.Choose(); }

  // The client the job was given; a worker copies it once the host is chosen.
  const QiniuClient& client() const { return client_; }

  void Progress(const PublishProgress& progress) {
    if (observer_.jobProgress) observer_.jobProgress(progress);
  }
  void KeyProgress(const std::string& key, std::int32_t percent) {
    if (observer_.progress) observer_.progress(key, percent);
  }

  // True once the job's stop was requested: no further picture is started.
  bool Cancelled() const { return client_.connection().Cancelled(); }

  // Counts `item` among the pictures a stop left unsent.
  void Skip(const PublishItem& item) {
    const std::string key = AnsiToUtf8(item.key);
    outcome.notStored.push_back(key);
    skipped_.push_back(key);
  }

  // Asks the CDN to refresh the links of the pictures that replaced others,
  // and notes its answer. The pictures stay stored whatever it says.
  void RefreshReplaced(const Text& refreshHost) {
    if (replacedLinks_.empty()) return;
    for (CdnRefreshResult& result : RefreshCdnLinks(client_, refreshHost, replacedLinks_)) {
      PublishNote note;
      note.kind = PublishNote::Kind::kCdnRefresh;
      note.refresh = std::move(result);
      Tell(std::move(note));
    }
  }

  // Ends the job: after a stop that left pictures unsent, one note names them
  // and the job ends cancelled.
  void Finish() {
    if (hosts_.chosen()) outcome.region = AnsiToUtf8(hosts_.choice().region);
    if (skipped_.empty()) return;
    outcome.cancelled = true;
    outcome.end = PublishEnd::kCancelled;
    PublishNote note;
    note.kind = PublishNote::Kind::kStopped;
    note.keys = skipped_;
    Tell(std::move(note));
  }

  // Hands `note` to the observer.
  void Tell(PublishNote note) {
    if (observer_.note) observer_.note(note);
  }

  // A note of `kind` for `reason` alone.
  void Tell(PublishNote::Kind kind, Reason reason) {
    PublishNote note;
    note.kind = kind;
    note.reason = std::move(reason);
    Tell(std::move(note));
  }

  PublishOutcome outcome;
  ServiceResult lastResult;  // of the latest upload; empty when none was sent

 private:
  QiniuClient& client_;
  const PublishObserver& observer_;
  const bool overwrite_;               // other content under a key is replaced
  const bool contentNames_;            // keys hold the fingerprint of their bytes
  const KnownEtag& knownEtag_;         // what the page library knows was stored
  std::mutex knownMutex_;              // one question to the library at a time
  std::vector<PublishNote> failures_;  // the pictures not stored, by reason, not yet noted
  UploadHostChooser hosts_;
  std::mutex hostsMutex_;             // `hosts_` and the client's host, while workers run
  std::vector<std::string> skipped_;  // keys (UTF-8) the stop left unsent
  std::vector<Text> replacedLinks_;   // links of the pictures that replaced others
};

// The notice for a picture that sent nothing because it did not decode
// (`why`), or, decoded, did not encode (kNone).
Reason NotSlicedReason(DecodeFailure why) {
  if (why != DecodeFailure::kNone) return PictureReason(why);
  Reason reason;
  reason.code = ReasonCode::kEncodeFailed;
  return reason;
}

// Writes `bytes` as the file `name` in `folder`, which is created when missing:
// kNone once written, otherwise why not. A name too long for the file system
// is told apart, so that the user knows what to change.
Reason WriteStripFile(const fs::path& folder, const fs::path& name, const Bytes& bytes) {
  std::error_code error;
  Reason reason;
  if (EnsureFolderPath(folder, error) && WriteWholeFile(folder / name, bytes, error)) {
    return reason;
  }
  reason.code =
      error == std::errc::filename_too_long ? ReasonCode::kNameTooLong : ReasonCode::kDisk;
  return reason;
}

// The picture in the format chosen; false after noting why there is none.
bool EncodeWhole(Publisher& publisher, const WorkingPicture& picture, const StripFormat& format,
                 Bytes& encoded) {
  ImageObject whole;
  DecodeFailure why = DecodeFailure::kNone;
  if (!whole.LoadFromBytes(picture.data, &why)) {
    publisher.outcome.damaged = why == DecodeFailure::kDamaged;
    publisher.Tell(
        PublishNote::Kind::kNotSent,
        NotSlicedReason(why == DecodeFailure::kNone ? DecodeFailure::kNotAPicture : why));
    return false;
  }
  encoded = EncodeStrip(whole.Pixels(), format);
  if (encoded.empty()) {
    publisher.Tell(PublishNote::Kind::kNotSent, NotSlicedReason(DecodeFailure::kNone));
    return false;
  }
  return true;
}

// The whole picture: its bytes as the picture box holds them (the dropped
// file's or the resized copy's, as they were when taken), or, with a format
// chosen, the picture encoded in it. What is sent is what was checked, however
// the file on disk has changed since.
// With content names its key is settled for those bytes, and a picture the
// bucket holds under it already is not sent again.
void PublishWhole(Publisher& publisher, const WorkingPicture& picture, const PublishPlan& plan,
                  const fs::path& workingFolder) {
  const std::optional<StripFormat>& format = plan.format;
  PublishOutcome& outcome = publisher.outcome;
  // The untouched picture goes as it is, but only once it decodes whole:
  // nothing else would decode it before it is published.
  if (!format && !picture.resized && CheckPictureDecodes(picture.data) == DecodeFailure::kDamaged) {
    outcome.damaged = true;
    publisher.Tell(PublishNote::Kind::kNotSent, PictureReason(DecodeFailure::kDamaged));
    return;
  }
  Bytes encoded;
  Reason writeError;
  if (format && !EncodeWhole(publisher, picture, *format, encoded)) return;
  const Bytes& bytes = format ? encoded : picture.data.bytes();
  const PublishItem item = SettleContentName(plan, plan.items.front(), bytes);
  // Encoded, it is written into the strip folder (never over the resized
  // copy) for the user to see.
  if (format) {
    writeError = WriteStripFile(workingFolder / TextToPath(StripFolderName(picture.pictureName)),
                                TextToPath(item.key), bytes);
  }
  // The type of the bytes sent, whatever the file's name says.
  const Text mimeType = format ? StripMimeType(*format)
                               : SniffedMimeType(picture.data.bytes().data(), picture.data.size());
  PublishProgress progress;
  progress.strips = 1;
  progress.bytesKnown = progress.bytesAll = static_cast<std::int64_t>(bytes.size());
  progress.key = AnsiToUtf8(item.key);
  publisher.Progress(progress);
  ProgressCallback told = [&](std::int32_t percent) {
    progress.bytesSent = progress.bytesAll * percent / 100;
    publisher.Progress(progress);
  };
  bool stored = false;
  if (writeError.ok() && publisher.AlreadyStored(publisher.client(), item, bytes)) {
    StripAttempt held;
    held.stored = held.alreadyStored = true;
    NoteSent(held, bytes, mimeType);  // the page keeps it as if sent
    publisher.Record(item, held);
    stored = true;
    progress.stripsAlreadyStored = 1;
  } else {
    stored = publisher.Upload(bytes, item, writeError, told, mimeType);
  }
  progress.stripsDone = 1;
  progress.stripsFailed = stored || publisher.Cancelled() ? 0 : 1;
  progress.bytesSent = progress.bytesAll;
  progress.key.clear();
  publisher.Progress(progress);
  if (stored) {
    outcome.lastLink = item.link;
  } else {
    if (AccountFailureOf(publisher.lastResult) != AccountFailure::kNone) {
      // The same note as for strips, with its advice (the clock, the bucket).
      PublishNote note;
      note.kind = PublishNote::Kind::kAccountStop;
      note.key = AnsiToUtf8(item.key);
      note.reason = ServiceReason(publisher.lastResult);
      publisher.Tell(std::move(note));
    }
    outcome.end = PublishEnd::kSomeFailed;
  }
  outcome.copyOutput = true;
}

// What the upload workers of a publish report to the calling thread.
struct StripBoard {
  explicit StripBoard(const std::vector<PublishItem>& planned)
      : items(planned),
        ended(planned.size()),
        begun(planned.size(), false),
        size(planned.size(), 0),
        percent(planned.size(), 0) {}

  std::mutex mutex;
  std::vector<PublishItem> items;                  // by strip: the plan's, its name settled
  std::vector<std::optional<StripAttempt>> ended;  // by strip: how its upload ended
  std::vector<bool> begun;                         // a worker took it up
  std::vector<std::int64_t> size;                  // its bytes, once taken up
  std::vector<int> percent;                        // of it sent
  std::vector<std::pair<std::string, int>> told;   // per-picture progress not yet shown
  std::string keyUnderWay;                         // the latest picture that moved
};

// The strips of the plan, encoded on all cores and uploaded by `job.jobs`
// workers as they become ready (one job: one after the other, in strip
// order); lines and notices in strip order.
class StripUploads {
 public:
  StripUploads(Publisher& publisher, const PublishPlan& plan, const fs::path& stripFolder)
      : publisher_(publisher), plan_(plan), stripFolder_(stripFolder), board_(plan.items) {
    // The strips stored before have ended before the job begins: their lines
    // are told in their places, and whatever ends the job, they stay stored.
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
      if (!StoredBefore(plan, i)) continue;
      StripAttempt before;
      before.stored = before.before = true;
      board_.ended[i] = before;
      board_.begun[i] = true;
    }
  }

  void Run(const WorkingPicture& picture, const PublishJob& job) {
    PublishOutcome& outcome = publisher_.outcome;
    // Chosen once, before any worker copies the client.
    if (!publisher_.Cancelled()) publisher_.ChooseHosts();
    const int jobs = std::clamp(job.jobs, 1, kMaxPublishJobs);
    workers_.assign(static_cast<std::size_t>(jobs), publisher_.client());

    std::vector<StripRect> rectangles;
    rectangles.reserve(plan_.items.size());
    for (const PublishItem& item : plan_.items) rectangles.push_back(item.source);
    PipelineLimits limits;
    limits.jobs = jobs;
    limits.heldStrips = job.heldStrips;
    limits.encoders = job.encoders;
    limits.inOrder = jobs == 1;
    // A picture whose rows are read as the strips need them (a JPEG, a PNG,
    // ...) would show damage near its end only after earlier strips were sent.
    // Its rows are read once more meanwhile, a few at a time, and no strip is
    // stored before that check has found the picture whole: a damaged picture
    // stores nothing. The strips ready before the check ends do not wait for
    // it: their bytes go out at once, and only the request that stores them
    // waits (see Send).
    WorkerPool check;
    sendBeforeCheck_ =
        static_cast<std::int64_t>(picture.width) * picture.height >= job.sendBeforeCheckFromPixels;
    if (SliceReadsRowsAsItGoes(picture.data.bytes(), plan_.direction)) {
      auto decodes = [this, &picture](int, std::stop_token) {
        SetChecked(CheckPictureDecodes(picture.data));
      };
      if (check.Start(1, decodes) == 0) decodes(0, {});
    } else {
      SetChecked(DecodeFailure::kNone);
    }
    // The job's stop (the window's button, a signal) stops the pipeline as it
    // stops the workers' requests.
    const PipelineResult result = RunStripPipeline(
        picture.data, rectangles, plan_.direction, limits,
        [this](int worker, int index, const Bytes& strip) { return Send(worker, index, strip); },
        job.stop, [this](const PipelineState& state) { Tick(state, false); },
        plan_.format.value_or(StripFormat()));
    check.Wait();
    outcome.peakHeldStrips = result.state.peakHeld;
    if (result.state.allEncoded) {
      outcome.sizes = StripSizes{result.state.stripsEncoded, result.state.bytesEncoded,
                                 plan_.format, result.sample};
    }
    Tick(result.state, true);
    publisher_.TellFailures();

    // Why the picture did not decode, as the check or the slicer found it;
    // kNone when it decoded but a strip did not encode.
    const DecodeFailure why = checked_ != DecodeFailure::kNone ? checked_ : result.why;
    const bool damaged =
        checked_ == DecodeFailure::kDamaged || result.why == DecodeFailure::kDamaged;
    if ((!result.sliced || damaged) && !publisher_.Cancelled() && !accountStop_) {
      std::vector<std::string> unsent;
      for (std::size_t i = 0; i < plan_.items.size(); ++i) {
        if (!board_.begun[i]) unsent.push_back(AnsiToUtf8(plan_.items[i].key));
      }
      outcome.damaged = damaged;
      if (unsent.size() == plan_.items.size()) {
        // Nothing was sent: the picture's own notice, as when it is cut first.
        outcome.failed = 0;
        outcome.notStored.clear();
        publisher_.Tell(PublishNote::Kind::kNotSent,
                        NotSlicedReason(damaged ? DecodeFailure::kDamaged : why));
        return;
      }
      PublishNote note;
      note.kind = PublishNote::Kind::kPartlySent;
      note.reason = NotSlicedReason(damaged ? DecodeFailure::kDamaged : why);
      note.keys = std::move(unsent);
      publisher_.Tell(std::move(note));
    }
    outcome.end = outcome.failed == 0 ? PublishEnd::kDone : PublishEnd::kSomeFailed;
    outcome.copyOutput = true;
  }

 private:
  // On worker `worker`: writes the strip's file and uploads the strip. False
  // when no further strip is to start: the job was stopped or the account
  // refused.
  bool Send(int worker, int index, const Bytes& strip) {
    const std::size_t at = static_cast<std::size_t>(index);
    if (StoredBefore(plan_, at)) {
      // Cut with the others, not sent again; its bytes are on the service.
      std::lock_guard<std::mutex> lock(board_.mutex);
      board_.size[at] = static_cast<std::int64_t>(strip.size());
      return true;
    }
    // Before the check has ended, the strip's bytes go out all the same, but
    // nothing that stores them: they go in blocks (mkblk) whose join (mkfile)
    // waits for the check, and a strip found held already counts only once the
    // check has passed. A damaged picture thus stores nothing, and the strip
    // is told as never taken up, as when the check came first.
    const std::optional<DecodeFailure> checked =
        sendBeforeCheck_ ? CheckIfDone() : std::optional(WaitForCheck());
    if (checked && *checked != DecodeFailure::kNone) return false;  // damaged: nothing is sent
    if (publisher_.Cancelled()) return false;                       // not taken up: named as unsent
    const PublishItem item = SettleContentName(plan_, plan_.items[at], strip);
    const std::string shownKey = AnsiToUtf8(item.key);
    {
      std::lock_guard<std::mutex> lock(board_.mutex);
      board_.items[at] = item;
      board_.begun[at] = true;
      board_.size[at] = static_cast<std::int64_t>(strip.size());
      board_.keyUnderWay = shownKey;
    }
    StripAttempt attempt;
    const fs::path file = stripFolder_ / TextToPath(item.key);
    Text filePath;
    if (Reason writeError = WriteStripFile(stripFolder_, TextToPath(item.key), strip);
        !writeError.ok()) {
      attempt.reason = std::move(writeError);
    } else if (!PathToText(file, &filePath)) {
      attempt.reason.code = ReasonCode::kUnusableName;
    } else if (publisher_.AlreadyStored(workers_[static_cast<std::size_t>(worker)], item, strip)) {
      attempt.stored = attempt.alreadyStored = true;
      NoteSent(attempt, strip, mimeType_);  // the page keeps it as if sent
    } else {
      ProgressCallback progress = [this, at, &shownKey](int percent) {
        std::lock_guard<std::mutex> lock(board_.mutex);
        board_.percent[at] = percent;
        board_.told.emplace_back(shownKey, percent);
        board_.keyUnderWay = shownKey;
      };
      QiniuClient::JoinGate beforeJoin;
      if (!checked) beforeJoin = [this] { return WaitForCheck() == DecodeFailure::kNone; };
      attempt = publisher_.SendStrip(workers_[static_cast<std::size_t>(worker)], strip, item,
                                     progress, mimeType_, beforeJoin);
    }
    if (!checked && WaitForCheck() != DecodeFailure::kNone) {
      // Damaged after all: whatever went out was not stored (the blocks were
      // never joined), so the strip is as if never taken up.
      std::lock_guard<std::mutex> lock(board_.mutex);
      board_.begun[at] = false;
      board_.size[at] = 0;
      board_.percent[at] = 0;
      return false;
    }
    const bool accountFailure =
        !attempt.stored && AccountFailureOf(attempt.result) != AccountFailure::kNone;
    const bool goOn = !accountFailure && !attempt.cutShort;
    std::lock_guard<std::mutex> lock(board_.mutex);
    board_.ended[at] = std::move(attempt);
    return goOn;
  }

  // The outcome of the check that the picture decodes whole.
  void SetChecked(DecodeFailure failure) {
    std::lock_guard<std::mutex> lock(checkMutex_);
    checked_ = failure;
    checkDone_ = true;
    checkEnded_.notify_all();
  }
  // The check's finding when it has ended; none while it runs.
  std::optional<DecodeFailure> CheckIfDone() {
    std::lock_guard<std::mutex> lock(checkMutex_);
    if (!checkDone_) return std::nullopt;
    return checked_;
  }
  DecodeFailure WaitForCheck() {
    std::unique_lock<std::mutex> lock(checkMutex_);
    checkEnded_.wait(lock, [this] { return checkDone_; });
    return checked_;
  }

  static bool IsAccountStop(const StripAttempt& attempt) {
    return !attempt.stored && !attempt.cutShort &&
           AccountFailureOf(attempt.result) != AccountFailure::kNone;
  }

  // A strip whose line or notice is due, as the board had it.
  struct DueStrip {
    std::size_t index = 0;
    PublishItem item;                   // as the board had it: its name settled once encoded
    std::optional<StripAttempt> ended;  // how its upload ended; none: never sent
    int notSentAfter = 0;               // for an account stop: see NotSentAfter
  };

  // On the calling thread: shows the progress and, in strip order, the lines
  // and notices of the strips whose uploads have ended. An account failure is
  // held until the end (`over`), when it is known which strips were not sent.
  // What is due is taken under the board's lock and shown after it, so that a
  // slow observer never holds up the workers' progress.
  void Tick(const PipelineState& state, bool over) {
    std::vector<std::pair<std::string, int>> told;
    std::vector<DueStrip> due;
    PublishProgress progress;
    {
      std::lock_guard<std::mutex> lock(board_.mutex);
      told.swap(board_.told);
      for (std::size_t i = 0; i < board_.ended.size(); ++i) {
        if (board_.ended[i]) {
          ++progress.stripsDone;
          progress.stripsFailed += !board_.ended[i]->stored && !board_.ended[i]->cutShort;
          progress.stripsAlreadyStored += board_.ended[i]->alreadyStored;
          progress.bytesSent += board_.size[i];
        } else if (board_.begun[i]) {
          progress.bytesSent += board_.size[i] * board_.percent[i] / 100;
        }
      }
      progress.key = progress.stripsDone == static_cast<int>(board_.ended.size())
                         ? std::string()
                         : board_.keyUnderWay;
      while (next_ < board_.ended.size() && (over || board_.ended[next_])) {
        const std::optional<StripAttempt>& ended = board_.ended[next_];
        const bool accountStop = ended && IsAccountStop(*ended);
        if (!over && accountStop) break;
        due.push_back({next_, board_.items[next_], ended, accountStop ? NotSentAfter(next_) : 0});
        ++next_;
      }
    }
    for (const DueStrip& strip : due) ShowStrip(strip, over);
    for (const auto& [key, percent] : told) publisher_.KeyProgress(key, percent);
    progress.strips = static_cast<int>(plan_.items.size());
    progress.bytesKnown = state.bytesEncoded;
    progress.bytesAll = state.allEncoded ? state.bytesEncoded : 0;
    if (progress.stripsDone != lastShown_.stripsDone ||
        progress.stripsFailed != lastShown_.stripsFailed ||
        progress.bytesSent != lastShown_.bytesSent ||
        progress.bytesKnown != lastShown_.bytesKnown || progress.key != lastShown_.key || over) {
      lastShown_ = progress;
      publisher_.Progress(progress);
    }
  }

  // Shows the line or notice of `strip` and counts it in the outcome.
  void ShowStrip(const DueStrip& strip, bool over) {
    const PublishItem& item = strip.item;
    PublishOutcome& outcome = publisher_.outcome;
    const std::optional<StripAttempt>& ended = strip.ended;
    if (ended && !(accountStop_ && IsAccountStop(*ended))) {
      publisher_.Record(item, *ended);
      if (IsAccountStop(*ended)) {
        accountStop_ = true;
        PublishNote note;
        note.kind = PublishNote::Kind::kAccountStop;
        note.key = AnsiToUtf8(item.key);
        note.reason = ended->reason;
        note.notSent = strip.notSentAfter;
        publisher_.Tell(std::move(note));
      }
      return;
    }
    if (ended || accountStop_ || (over && !publisher_.Cancelled())) {
      // Refused for the account after the first refusal, or never sent after
      // it or after the picture failed to decode.
      ++outcome.failed;
      outcome.notStored.push_back(AnsiToUtf8(item.key));
      return;
    }
    publisher_.Skip(item);
  }

  // The strips other than `i` that the account's refusal left unsent or
  // refused too (strips before it included: the encoders hand strips over in
  // any order).
  int NotSentAfter(std::size_t i) const {
    int count = 0;
    for (std::size_t j = 0; j < board_.ended.size(); ++j) {
      count += j != i && (!board_.ended[j] || IsAccountStop(*board_.ended[j]));
    }
    return count;
  }

  Publisher& publisher_;
  const PublishPlan& plan_;
  const fs::path stripFolder_;
  StripBoard board_;
  // The type of every strip's bytes.
  const Text mimeType_ = StripMimeType(plan_.format.value_or(StripFormat()));
  std::vector<QiniuClient> workers_;  // one copy of the client per worker
  std::size_t next_ = 0;              // the first strip not yet shown
  bool accountStop_ = false;          // the account was refused: the job ends
  PublishProgress lastShown_;
  bool sendBeforeCheck_ = false;  // strips do not wait for the check to go out
  std::mutex checkMutex_;
  std::condition_variable checkEnded_;
  bool checkDone_ = false;
  DecodeFailure checked_ = DecodeFailure::kNone;  // the check's finding, once done
};

}  // namespace

PublishOutcome PublishPicture(const QiniuClient& client, const WorkingPicture& picture,
                              const PublishPlan& plan, const fs::path& workingFolder,
                              const PublishObserver& observer, const Text& refreshHost,
                              const fs::path& regionCacheFile, const PublishJob& job) {
  const auto start = std::chrono::steady_clock::now();
  // The job's own client: its requests end when the job is stopped, and the
  // host it chooses stays with the job.
  QiniuClient jobClient = client.WithStop(job.stop);
  Publisher publisher(jobClient, observer, plan, regionCacheFile, job.knownEtag);
  if (plan.items.empty()) {
    if (!plan.refusal.ok()) publisher.Tell(PublishNote::Kind::kRefused, plan.refusal);
  } else if (plan.whole && StoredBefore(plan, 0)) {
    // Stored by an earlier job: its line, as if it had just been stored.
    StripAttempt before;
    before.stored = before.before = true;
    publisher.Record(plan.items.front(), before);
    publisher.outcome.lastLink = plan.items.front().link;
    publisher.outcome.copyOutput = true;
  } else if (plan.whole) {
    PublishWhole(publisher, picture, plan, workingFolder);
  } else {
    StripUploads(publisher, plan, workingFolder / TextToPath(StripFolderName(picture.pictureName)))
        .Run(picture, job);
  }
  publisher.TellFailures();
  publisher.RefreshReplaced(refreshHost);
  publisher.Finish();
  publisher.outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return publisher.outcome;
}

}  // namespace tessellon
