#include "app/workspace/resize_command.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/present/command_messages.h"
#include "app/workspace/picture_naming.h"
#include "app/workspace/typed_number.h"
#include "app/workspace/working_folder.h"
#include "imaging/picture_limits.h"
#include "imaging/png_resize_sink.h"
#include "imaging/resize_pipeline.h"
#include "platform/file_io.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

// The reason a resize to width x height cannot be made, or nullptr.
const char* RefusalReason(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return messages::kBadSize;
  if (!PictureSizeAllowed(width, height)) return messages::kSizeTooLarge;
  return nullptr;
}

// The resized picture as PNG bytes, or nothing when the picture could not be
// resized; `damaged` then tells a damaged picture. The rows go from the picture
// straight into the PNG, which is encoded like the strips.
std::optional<Bytes> ResizeToPng(const Bytes& picture, std::int32_t width, std::int32_t height,
                                 bool& damaged) {
  ResizeFailure failure = ResizeFailure::kNotAPicture;
  std::optional<Bytes> png = ResizePictureToPng(picture, width, height, kResizeAverage, &failure);
  damaged = !png && failure == ResizeFailure::kDamaged;
  return png;
}

}  // namespace

ResizeOutcome ResizeWorkingPicture(WorkingPicture& picture, ResizeMode mode,
                                   const std::string& widthText, const std::string& heightText,
                                   const fs::path& workingFolder) {
  ResizeOutcome outcome;
  EmptyFolder(workingFolder);
  outcome.output = kResetNotice;
  if (picture.data.empty()) {
    outcome.pictureMissing = true;
    return outcome;
  }
  if (mode == ResizeMode::kNone) return outcome;

  std::int32_t width = TypedInteger(widthText);
  std::int64_t height = 0;
  std::string reportedHeight;
  if (mode == ResizeMode::kProportional) {
    // Worked out in double precision; a result past 32 bits is simply too large.
    double proportional =
        picture.sourceWidth == 0
            ? 0.0
            : std::floor(static_cast<double>(picture.sourceHeight) * width / picture.sourceWidth);
    height = static_cast<std::int64_t>(std::clamp(proportional, -1e15, 1e15));
    outcome.heightField = std::to_string(height);
    reportedHeight = outcome.heightField;
  } else {
    height = TypedInteger(heightText);
    reportedHeight = heightText;
  }

  if (const char* reason = RefusalReason(width, height)) {
    outcome.output += std::string(messages::kResizeRefused) + reason;
    return outcome;
  }

  // The copy is kept as PNG, like the strips.
  bool damaged = false;
  std::optional<Bytes> png =
      ResizeToPng(picture.data, width, static_cast<std::int32_t>(height), damaged);
  if (!png) {
    outcome.output += std::string(messages::kResizeRefused) +
                      (damaged ? messages::kDamagedNotResized : messages::kNotAPicture);
    return outcome;
  }
  // Written once, under a temporary name that takes the copy's only when whole;
  // the picture box keeps the bytes written.
  fs::path copy = ResizedCopyPath(workingFolder, picture);
  if (!EnsureFolderPath(workingFolder) || !ReplaceWholeFile(copy, *png)) {
    outcome.output += std::string(messages::kResizeRefused) + messages::kResizeWriteFailed;
    return outcome;
  }
  picture.data = std::move(*png);
  picture.cutProfile.reset();
  picture.width = width;
  picture.height = static_cast<std::int32_t>(height);
  picture.resized = true;
  outcome.resized = true;

  outcome.output += std::string(mode == ResizeMode::kProportional ? messages::kResizeDone
                                                                  : messages::kResizeDoneFree) +
                    messages::kYes + messages::kWidthCaption + widthText +
                    messages::kHeightCaption + reportedHeight + "\r\n";
  outcome.sliceCount = std::to_string(ProposeSliceCount(height));
  return outcome;
}

}  // namespace tessellon
