#include "fuzz/imaging_exercise.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "imaging/cut_profile.h"
#include "imaging/image_object.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"

namespace tessellon {

void ExerciseImaging(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, data + size);

  ImageObject image;
  DecodeFailure why = DecodeFailure::kNone;
  bool loaded = image.LoadFromBytes(bytes, &why);
  if (loaded != !image.IsEmpty()) std::abort();
  if (loaded && (image.Width() < 1 || image.Height() < 1)) std::abort();
  // Every failure says why.
  if (!loaded && why == DecodeFailure::kNone) std::abort();
  // Checking a file decodes exactly the files that load.
  if ((CheckPictureDecodes(bytes) == DecodeFailure::kNone) != loaded) std::abort();

  // Measuring reads the header alone: it must agree with every picture that
  // decodes, and may announce one whose rows the file then cannot hold.
  const PictureSize measured = MeasurePicture(bytes);
  if (MeasurePictureWidth(bytes) != measured.width) std::abort();
  if (MeasurePictureHeight(bytes) != measured.height) std::abort();
  if (loaded && (measured.width != image.Width() || measured.height != image.Height())) {
    std::abort();
  }
  // A header found damaged never decodes.
  if (loaded && measured.failure != DecodeFailure::kNone) std::abort();

  // The profile for smart cuts reads the rows as the resize does: it is had
  // exactly for the pictures that load, at their size, and damage is damage.
  CutProfile profile;
  DecodeFailure profiled = DecodeFailure::kNone;
  if (ComputeCutProfile(bytes, profile, &profiled) != loaded) std::abort();
  if (loaded && (profile.width != image.Width() || profile.height != image.Height() ||
                 profile.rows.size() != static_cast<std::size_t>(image.Height()) ||
                 profile.columns.size() != static_cast<std::size_t>(image.Width()))) {
    std::abort();
  }
  if (!loaded && (profile != CutProfile() || profiled == DecodeFailure::kNone)) std::abort();
  if (why == DecodeFailure::kDamaged && profiled != DecodeFailure::kDamaged) std::abort();

  std::vector<Bytes> strips;
  if (!loaded) {
    // Such a file is caught where its pixels are decoded.
    DecodeFailure sliced = DecodeFailure::kNone;
    ResizeFailure resized = ResizeFailure::kBadSize;
    if (SlicePicture(bytes, strips, 2, kSliceRows, 1, &sliced)) std::abort();
    if (ResizePictureChecked(bytes, 7, 5, kResizeAverage, &resized)) std::abort();
    // Damage is damage wherever the pixels are decoded. A picture of one row
    // cannot be cut in two, which the slicer may tell from its header before
    // any pixel is read.
    const bool cutRead = measured.height >= 2;
    if (why == DecodeFailure::kDamaged &&
        ((cutRead && sliced != DecodeFailure::kDamaged) || resized != ResizeFailure::kDamaged)) {
      std::abort();
    }
    return;
  }
  if (image.Height() >= 3 &&
      (!SlicePicture(bytes, strips, 3, kSliceRows, 1) || strips.size() != 3)) {
    std::abort();
  }
  Bytes bmp = ResizePicture(bytes, 7, 5, 1);
  if (bmp.size() != 54 + 5 * 24) std::abort();
  for (int format = kEncodeBmp; format <= kEncodePng; ++format) {
    if (image.Width() * image.Height() <= 4096 && image.EncodeToBytes(format).empty()) std::abort();
  }
}

}  // namespace tessellon
