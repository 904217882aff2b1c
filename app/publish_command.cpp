#include "app/publish_command.h"

#include <vector>

#include "app/command_messages.h"
#include "app/file_io.h"
#include "app/html_lines.h"
#include "app/picture_naming.h"
#include "app/resize_command.h"
#include "app/service_failure.h"
#include "app/working_folder.h"
#include "codec/encoding.h"
#include "imaging/picture_slicing.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

class Publisher {
 public:
  Publisher(QiniuClient& client, const PublishObserver& observer)
      : client_(client), observer_(observer) {}

  // Uploads `file` under `key`; appends `line` when the service stored it, a
  // notice otherwise. `writeError` names a failure before any upload.
  bool Upload(const fs::path& file, const Text& key, const Text& line,
              const char* writeError = nullptr) {
    const std::string shownKey = AnsiToUtf8(key);
    Text filePath;
    std::string reason;
    bool stored = false;
    if (writeError != nullptr) {
      reason = writeError;
    } else if (!PathToText(file, &filePath)) {
      reason = messages::kUnusableFolderPath;
    } else {
      ProgressCallback progress = [this, &shownKey](std::int32_t percent) {
        if (observer_.progress) observer_.progress(shownKey, percent);
      };
      const ServiceResult result = client_.UploadFileResult(filePath, key, progress);
      stored = result.done;
      if (!stored) reason = ServiceFailureReason(result);
    }
    if (stored) {
      ++outcome.uploaded;
      Append(AnsiToUtf8(line));
    } else {
      ++outcome.failed;
      Append(std::string(messages::kUploadFailedLine) + shownKey + "，" + reason + "\r\n");
    }
    return stored;
  }

  void Append(const std::string& text) {
    if (observer_.append) observer_.append(text);
  }

  PublishOutcome outcome;

 private:
  QiniuClient& client_;
  const PublishObserver& observer_;
};

}  // namespace

PublishOutcome PublishPicture(QiniuClient& client, const WorkingPicture& picture,
                              const std::string& sliceCountText, const Text& site,
                              const fs::path& workingFolder, const PublishObserver& observer) {
  Publisher publisher(client, observer);
  PublishOutcome& outcome = publisher.outcome;
  const PictureSize size = MeasurePicture(picture.data);
  const std::int32_t width = size.width;
  const std::int32_t height = size.height;

  if (sliceCountText == "1") {
    const Text key = WholePictureKey(picture.pictureName, picture.pictureExtension);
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
    Text line = WholePictureLine(site, picture.pictureName, picture.pictureExtension, width, height);
    if (publisher.Upload(file, key, line, writeError)) {
      outcome.lastLink = WholePictureLink(site, picture.pictureName, picture.pictureExtension);
    } else {
      outcome.status = messages::kSomeUploadsFailed;
    }
    outcome.copyOutput = true;
    return outcome;
  }

  const std::int32_t count = TypedInteger(sliceCountText);
  if (count < 2 || count > height) {
    publisher.Append(messages::kBadSliceCount);
    return outcome;
  }
  std::vector<Bytes> strips;
  if (!SlicePicture(picture.data, strips, count, kSliceRows)) {
    publisher.Append(messages::kSliceFailed);
    return outcome;
  }

  const fs::path stripFolder = workingFolder / TextToPath(picture.pictureName);
  for (int i = 1; i <= count; ++i) {
    const Text key = StripKey(picture.pictureName, i, picture.pictureExtension);
    const fs::path file = stripFolder / TextToPath(key);
    const char* writeError = nullptr;
    if (!EnsureFolderPath(stripFolder) || !WriteWholeFile(file, strips[i - 1])) {
      writeError = messages::kStripWriteFailed;
    }
    strips[i - 1] = Bytes();  // written: the memory can go
    publisher.Upload(file, key,
                     StripLine(site, picture.pictureName, i, picture.pictureExtension, width),
                     writeError);
  }
  outcome.status = outcome.failed == 0 ? messages::kDone : messages::kSomeUploadsFailed;
  outcome.copyOutput = true;
  return outcome;
}

}  // namespace tessellon
