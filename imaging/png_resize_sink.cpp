#include "imaging/png_resize_sink.h"

#include <new>
#include <utility>

namespace tessellon {

bool PngBytesSink::Start(int width, int height) {
  png_.clear();
  if (!AllocateArgb(picture_, width, height)) return false;
  try {
    row_.resize(static_cast<std::size_t>(width) * 3);
  } catch (const std::bad_alloc&) {
    picture_ = ArgbPixels();
    return false;
  }
  return true;
}

std::uint8_t* PngBytesSink::Row(int) { return row_.data(); }

bool PngBytesSink::RowDone(int y) {
  std::uint32_t* out = picture_.Row(y);
  const std::uint8_t* in = row_.data();
  for (int x = 0; x < picture_.width; ++x, in += 3) {
    out[x] = 0xFF000000u | (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[1]} << 8) | in[0];
  }
  return true;
}

bool PngBytesSink::Finish() {
  try {
    png_ = EncodePng(picture_, options_);
  } catch (const std::bad_alloc&) {
    png_.clear();
  }
  picture_ = ArgbPixels();
  std::vector<std::uint8_t>().swap(row_);
  return !png_.empty();
}

std::optional<Bytes> ResizePictureToPng(const Bytes& picture, std::int32_t newWidth,
                                        std::int32_t newHeight, std::int32_t method,
                                        ResizeFailure* failure) {
  PngBytesSink sink;
  if (!ResizePictureToSink(picture, newWidth, newHeight, method, sink, failure)) {
    return std::nullopt;
  }
  return sink.Take();
}

}  // namespace tessellon
