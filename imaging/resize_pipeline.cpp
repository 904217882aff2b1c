#include "imaging/resize_pipeline.h"

#include "imaging/dib_bitmap.h"
#include "imaging/resampler.h"

namespace tessellon {

Bytes ResizePicture(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                    std::int32_t method) {
  DibBitmap bitmap;
  Resampler resampler;
  PixelArray source, result;
  bitmap.LoadFromPictureBytes(picture.data(), picture.size());
  resampler.ReadPixels(bitmap, source);
  const int sourceWidth = bitmap.Width(), sourceHeight = bitmap.Height();
  // What remains when writing the result is refused. Made before scaling, which
  // needs the decoded bitmap no longer, so that it is not held beside both arrays.
  bitmap.Create(1, 1, 24);
  if (method == kResizeNearest) {
    resampler.ScaleNearest(source, sourceWidth, sourceHeight, newWidth, newHeight, result);
  } else {
    resampler.ScaleAverage(source, sourceWidth, sourceHeight, newWidth, newHeight, result);
  }
  PixelArray().swap(source);
  resampler.WritePixels(bitmap, result, newWidth, newHeight);
  PixelArray().swap(result);
  return bitmap.TakeBmp();
}

}  // namespace tessellon
