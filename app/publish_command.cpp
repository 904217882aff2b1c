#include "app/publish_command.h"

#include <vector>

#include "app/cdn_refresh_notice.h"
#include "app/command_messages.h"
#include "app/file_io.h"
#include "app/picture_naming.h"
#include "app/service_failure.h"
#include "app/working_folder.h"
#include "codec/encoding.h"
#include "imaging/picture_slicing.h"
#include "storage/account_failure.h"
#include "storage/upload_host_choice.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

// The service's answer to an insert over a key that holds other content.
constexpr int kFileExistsStatus = 614;

// Sends the file at `filePath` under `key`, to the host `hosts` chooses,
// replacing other content under it when `existing` says so. True when the
// service stored it; otherwise `reason` says why (UTF-8). `result` receives
// the upload's result.
bool SendFile(QiniuClient& client, UploadHostChooser& hosts, const Text& filePath, const Text& key,
              ExistingKey existing, const ProgressCallback& progress, std::string& reason,
              ServiceResult& result) {
  result = hosts.Upload([&] { return client.UploadFileResult(filePath, key, progress, existing); });
  if (result.done) return true;
  reason = ServiceFailureReason(result);
  return false;
}

class Publisher {
 public:
  Publisher(QiniuClient& client, const PublishObserver& observer, bool overwrite,
            const fs::path& regionCacheFile)
      : client_(client),
        observer_(observer),
        overwrite_(overwrite),
        hosts_(client, regionCacheFile) {}

  // Uploads `file` as `item`; appends its line when the service stored it, a
  // notice otherwise. `writeError` names a failure before any upload. With
  // `endOnAccountFailure`, a refusal of the account (accountFailure) appends
  // nothing: the caller ends the job with one message.
  bool Upload(const fs::path& file, const PublishItem& item, const char* writeError = nullptr,
              bool endOnAccountFailure = false) {
    const std::string shownKey = AnsiToUtf8(item.key);
    lastResult = ServiceResult();
    Text filePath;
    std::string reason;
    bool stored = false;
    bool cutShort = false;
    if (writeError != nullptr) {
      reason = writeError;
    } else if (!PathToText(file, &filePath)) {
      reason = messages::kUnusableFolderPath;
    } else {
      ProgressCallback progress = [this, &shownKey](std::int32_t percent) {
        if (observer_.progress) observer_.progress(shownKey, percent);
      };
      stored = SendFile(client_, hosts_, filePath, item.key,
                        overwrite_ ? ExistingKey::kReplace : ExistingKey::kKeep, progress, reason,
                        lastResult);
      cutShort = !stored && Cancelled();
    }
    if (stored) {
      ++outcome.uploaded;
      outcome.stored.push_back(shownKey);
      const std::string line = AnsiToUtf8(item.line);
      outcome.storedLines += line;
      Append(line);
      if (lastResult.replaced) {
        outcome.replaced.push_back(shownKey);
        replacedLinks_.push_back(item.link);
      }
    } else if (cutShort) {
      Skip(item);
    } else if (endOnAccountFailure && AccountFailureOf(lastResult) != AccountFailure::kNone) {
      ++outcome.failed;
      outcome.notStored.push_back(shownKey);
    } else {
      ++outcome.failed;
      outcome.notStored.push_back(shownKey);
      if (lastResult.status == kFileExistsStatus && !overwrite_) {
        Append(messages::kExistsBefore + shownKey + messages::kExistsAfter);
      } else {
        Append(std::string(messages::kUploadFailedLine) + shownKey + "，" + reason + "\r\n");
      }
    }
    return stored;
  }

  // True once the client's cancel flag is set: no further picture is started.
  bool Cancelled() const { return client_.connection().Cancelled(); }

  // Counts `item` among the pictures a stop left unsent.
  void Skip(const PublishItem& item) {
    const std::string key = AnsiToUtf8(item.key);
    outcome.notStored.push_back(key);
    skipped_.push_back(key);
  }

  // Asks the CDN to refresh the links of the pictures that replaced others,
  // and shows its answer. The pictures stay stored whatever it says.
  void RefreshReplaced(const Text& refreshHost) {
    if (replacedLinks_.empty()) return;
    for (const CdnRefreshResult& result : RefreshCdnLinks(client_, refreshHost, replacedLinks_)) {
      Append(CdnRefreshNotice(result));
    }
  }

  // Ends the job: after a stop that left pictures unsent, one line names them
  // and the status says the job was cancelled.
  void Finish() {
    if (hosts_.chosen()) outcome.region = AnsiToUtf8(hosts_.choice().region);
    if (skipped_.empty()) return;
    outcome.cancelled = true;
    outcome.status = messages::kCancelled;
    std::string line = messages::kCancelledNotStored;
    for (size_t i = 0; i < skipped_.size(); ++i) {
      line += (i == 0 ? "" : messages::kKeySeparator) + skipped_[i];
    }
    Append(line + "\r\n");
  }

  void Append(const std::string& text) {
    if (observer_.append) observer_.append(text);
  }

  PublishOutcome outcome;
  ServiceResult lastResult;  // of the latest upload; empty when none was sent

 private:
  QiniuClient& client_;
  const PublishObserver& observer_;
  const bool overwrite_;  // other content under a key is replaced
  UploadHostChooser hosts_;
  std::vector<std::string> skipped_;  // keys (UTF-8) the stop left unsent
  std::vector<Text> replacedLinks_;   // links of the pictures that replaced others
};

// The whole picture, as the dropped file or the resized copy.
void PublishWhole(Publisher& publisher, const WorkingPicture& picture, const PublishItem& item,
                  const fs::path& workingFolder) {
  PublishOutcome& outcome = publisher.outcome;
  // The untouched file goes as it is, but only once it decodes whole: nothing
  // else would decode it before it is published.
  if (!picture.resized && CheckPictureDecodes(picture.data) == DecodeFailure::kDamaged) {
    outcome.damaged = true;
    publisher.Append(messages::kDamagedNotUploaded);
    return;
  }
  fs::path file = picture.sourceFile;
  const char* writeError = nullptr;
  if (picture.resized) {
    // The copy in the working folder may have gone with a later emptying; the
    // picture box still holds its bytes.
    file = ResizedCopyPath(workingFolder, picture);
    if (!EnsureFolderPath(workingFolder) || !WriteWholeFile(file, picture.data)) {
      writeError = messages::kStripWriteFailed;
    }
  }
  if (publisher.Upload(file, item, writeError, true)) {
    outcome.lastLink = item.link;
  } else {
    if (AccountFailureOf(publisher.lastResult) != AccountFailure::kNone) {
      // The same notice as for strips, with its advice (the clock, the bucket).
      publisher.Append(AccountStopNotice(publisher.lastResult, AnsiToUtf8(item.key), 0));
    }
    outcome.status = messages::kSomeUploadsFailed;
  }
  outcome.copyOutput = true;
}

// The strips of the plan, cut from one decoding of the picture.
void PublishStrips(Publisher& publisher, const WorkingPicture& picture, const PublishPlan& plan,
                   const fs::path& workingFolder) {
  PublishOutcome& outcome = publisher.outcome;
  std::vector<StripRect> rectangles;
  rectangles.reserve(plan.items.size());
  for (const PublishItem& item : plan.items) rectangles.push_back(item.source);
  std::vector<Bytes> strips;
  DecodeFailure why = DecodeFailure::kNone;
  if (!SlicePicture(picture.data, strips, rectangles, plan.direction, 0, &why) ||
      strips.size() != plan.items.size()) {
    outcome.damaged = why == DecodeFailure::kDamaged;
    publisher.Append(outcome.damaged ? messages::kDamagedNotUploaded : messages::kSliceFailed);
    return;
  }

  const fs::path stripFolder = workingFolder / TextToPath(StripFolderName(picture.pictureName));
  for (size_t i = 0; i < strips.size(); ++i) {
    const PublishItem& item = plan.items[i];
    if (publisher.Cancelled()) {
      publisher.Skip(item);
      continue;
    }
    const fs::path file = stripFolder / TextToPath(item.key);
    const char* writeError = nullptr;
    if (!EnsureFolderPath(stripFolder) || !WriteWholeFile(file, strips[i])) {
      writeError = messages::kStripWriteFailed;
    }
    strips[i] = Bytes();  // written: the memory can go
    if (!publisher.Upload(file, item, writeError, true) &&
        AccountFailureOf(publisher.lastResult) != AccountFailure::kNone) {
      // Every strip left would be refused the same way: the job ends here.
      const int notSent = static_cast<int>(strips.size() - i - 1);
      publisher.Append(AccountStopNotice(publisher.lastResult, AnsiToUtf8(item.key), notSent));
      outcome.failed += notSent;
      for (size_t j = i + 1; j < strips.size(); ++j) {
        outcome.notStored.push_back(AnsiToUtf8(plan.items[j].key));
      }
      break;
    }
  }
  outcome.status = outcome.failed == 0 ? messages::kDone : messages::kSomeUploadsFailed;
  outcome.copyOutput = true;
}

}  // namespace

PublishOutcome PublishPicture(QiniuClient& client, const WorkingPicture& picture,
                              const PublishPlan& plan, const fs::path& workingFolder,
                              const PublishObserver& observer, const Text& refreshHost,
                              const fs::path& regionCacheFile) {
  Publisher publisher(client, observer, plan.overwrite, regionCacheFile);
  if (plan.items.empty()) {
    if (!plan.notice.empty()) publisher.Append(plan.notice);
  } else if (plan.whole) {
    PublishWhole(publisher, picture, plan.items.front(), workingFolder);
  } else {
    PublishStrips(publisher, picture, plan, workingFolder);
  }
  publisher.RefreshReplaced(refreshHost);
  publisher.Finish();
  return publisher.outcome;
}

}  // namespace tessellon
