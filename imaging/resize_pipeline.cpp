#include "imaging/resize_pipeline.h"

#include "imaging/dib_bitmap.h"
#include "imaging/picture_limits.h"
#include "imaging/resampler.h"

namespace tessellon {

std::optional<Bytes> ResizePictureChecked(const Bytes& picture, std::int32_t newWidth,
                                          std::int32_t newHeight, std::int32_t method,
                                          ResizeFailure* failure) {
  auto fail = [failure](ResizeFailure why) {
    if (failure != nullptr) *failure = why;
    return std::nullopt;
  };
  if (!PictureSizeAllowed(newWidth, newHeight)) return fail(ResizeFailure::kBadSize);
  DibBitmap bitmap;
  DecodeFailure why = DecodeFailure::kNotAPicture;
  if (!bitmap.LoadFromPictureBytes(picture.data(), picture.size(), &why)) {
    if (why == DecodeFailure::kDamaged) return fail(ResizeFailure::kDamaged);
    if (why == DecodeFailure::kNoMemory) return fail(ResizeFailure::kNoMemory);
    return fail(ResizeFailure::kNotAPicture);
  }
  Resampler resampler;
  PixelArray source, result;
  if (!resampler.ReadPixels(bitmap, source)) return fail(ResizeFailure::kNoMemory);
  const int sourceWidth = bitmap.Width(), sourceHeight = bitmap.Height();
  // Scaling needs the decoded bitmap no longer: let it go before the result's
  // array is made beside the source's.
  bitmap = DibBitmap();
  const bool scaled =
      method == kResizeNearest
          ? resampler.ScaleNearest(source, sourceWidth, sourceHeight, newWidth, newHeight, result)
          : resampler.ScaleAverage(source, sourceWidth, sourceHeight, newWidth, newHeight, result);
  PixelArray().swap(source);
  if (!scaled || !resampler.WritePixels(bitmap, result, newWidth, newHeight)) {
    return fail(ResizeFailure::kNoMemory);
  }
  PixelArray().swap(result);
  return bitmap.TakeBmp();
}

Bytes ResizePicture(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                    std::int32_t method) {
  std::optional<Bytes> resized = ResizePictureChecked(picture, newWidth, newHeight, method);
  if (resized) return std::move(*resized);
  DibBitmap blackPixel;
  blackPixel.Create(1, 1, 24);
  return blackPixel.TakeBmp();
}

}  // namespace tessellon
