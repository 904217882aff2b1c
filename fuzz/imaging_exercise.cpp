#include "fuzz/imaging_exercise.h"

#include <cstdlib>
#include <vector>

#include "imaging/image_object.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"

namespace tessellon {

void ExerciseImaging(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, data + size);

  ImageObject image;
  bool loaded = image.LoadFromBytes(bytes);
  if (loaded != !image.IsEmpty()) std::abort();
  if (loaded && (image.Width() < 1 || image.Height() < 1)) std::abort();

  // Measuring reads the header alone: it must agree with every picture that
  // decodes, and may announce one whose rows the file then cannot hold.
  const PictureSize measured = MeasurePicture(bytes);
  if (MeasurePictureWidth(bytes) != measured.width) std::abort();
  if (MeasurePictureHeight(bytes) != measured.height) std::abort();
  if (loaded && (measured.width != image.Width() || measured.height != image.Height())) {
    std::abort();
  }

  std::vector<Bytes> strips;
  if (!loaded) {
    // Such a file is caught where its pixels are decoded.
    if (SlicePicture(bytes, strips, 2, kSliceRows, 1)) std::abort();
    if (ResizePictureChecked(bytes, 7, 5, kResizeAverage)) std::abort();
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
