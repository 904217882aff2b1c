#include "app/workspace/resize_command.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// Why a resize to width x height cannot be made; kNone when it can.
ReasonCode SizeRefusal(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return ReasonCode::kUsage;
  if (!PictureSizeAllowed(width, height)) return ReasonCode::kTooLarge;
  return ReasonCode::kNone;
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
  outcome.mode = mode;
  EmptyFolder(workingFolder);
  if (picture.data.empty()) {
    outcome.pictureMissing = true;
    return outcome;
  }
  if (mode == ResizeMode::kNone) return outcome;

  std::int32_t width = TypedInteger(widthText);
  std::int64_t height = 0;
  if (mode == ResizeMode::kProportional) {
    // Worked out in double precision; a result past 32 bits is simply too large.
    double proportional =
        picture.sourceWidth == 0
            ? 0.0
            : std::floor(static_cast<double>(picture.sourceHeight) * width / picture.sourceWidth);
    height = static_cast<std::int64_t>(std::clamp(proportional, -1e15, 1e15));
    outcome.heightField = std::to_string(height);
    outcome.height = outcome.heightField;
  } else {
    height = TypedInteger(heightText);
    outcome.height = heightText;
  }
  outcome.width = widthText;

  outcome.refusal.code = SizeRefusal(width, height);
  if (!outcome.refusal.ok()) return outcome;

  // The copy is kept as PNG, like the strips.
  bool damaged = false;
  std::optional<Bytes> png =
      ResizeToPng(picture.data, width, static_cast<std::int32_t>(height), damaged);
  if (!png) {
    outcome.refusal.code = damaged ? ReasonCode::kDamaged : ReasonCode::kNotAPicture;
    return outcome;
  }
  // Written once, under a temporary name that takes the copy's only when whole;
  // the picture box keeps the bytes written.
  fs::path copy = ResizedCopyPath(workingFolder, picture);
  if (!EnsureFolderPath(workingFolder) || !ReplaceWholeFile(copy, *png)) {
    outcome.refusal.code = ReasonCode::kDisk;
    return outcome;
  }
  picture.data = std::move(*png);
  picture.cutProfile.reset();
  picture.width = width;
  picture.height = static_cast<std::int32_t>(height);
  picture.resized = true;
  outcome.resized = true;

  outcome.sliceCount = ProposeSliceCount(height);
  return outcome;
}

}  // namespace tessellon
