/*
 * Keeps the process-wide pixel bound in one relaxed atomic that starts at kMaxPicturePixels.
 * LowerMaxPicturePixels clamps its argument to 1 through kMaxPicturePixels, so a later call can
 * also raise a lowered bound back up to that maximum.
 */
#include "imaging/picture_limits.h"

#include <algorithm>
#include <atomic>

namespace tessellon {

namespace {
std::atomic<std::int64_t> maxPixels{kMaxPicturePixels};
}  // namespace

std::int64_t MaxPicturePixels() { return maxPixels.load(std::memory_order_relaxed); }

void LowerMaxPicturePixels(std::int64_t pixels) {
  maxPixels.store(std::clamp<std::int64_t>(pixels, 1, kMaxPicturePixels),
                  std::memory_order_relaxed);
}

bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return false;
  // Checking each side against 2^27 first keeps the product below within 64 bits.
  if (width > kMaxPicturePixels || height > kMaxPicturePixels) return false;
  return width * height <= MaxPicturePixels();
}

}  // namespace tessellon
