// A resize whose result is kept as a PNG file in memory: the window's resized
// copy, which is shown, sliced and uploaded like the dropped picture.
//
// The rows of ResizePictureToSink are gathered into an opaque ARGB picture (the
// pipeline has already laid any alpha over white) and encoded once the last row
// is in, by the PNG encoder with the program's options (png_encoder.h), so the
// copy is as small as the strips' PNGs. The encoder chooses the pixel layout
// and the coding from the whole picture, so the picture is held whole while it
// is encoded; no other copy of it is made. One object takes one result, on
// one thread.

#ifndef TESSELLON_IMAGING_PNG_RESIZE_SINK_H_
#define TESSELLON_IMAGING_PNG_RESIZE_SINK_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/text.h"
#include "imaging/argb_pixels.h"
#include "imaging/png_encoder.h"
#include "imaging/resize_pipeline.h"

namespace tessellon {

// A ResizeSink giving the bytes of a PNG file. Fails (kNoMemory) only when the
// picture cannot be allocated or encoded.
class PngBytesSink : public ResizeSink {
 public:
  explicit PngBytesSink(PngOptions options = DefaultPngOptions()) : options_(options) {}
  PngBytesSink(const PngBytesSink&) = delete;
  PngBytesSink& operator=(const PngBytesSink&) = delete;

  bool Start(int width, int height) override;
  std::uint8_t* Row(int y) override;
  bool RowDone(int y) override;
  // Encodes the picture and lets its pixels go.
  bool Finish() override;
  ResizeFailure Failure() const override { return ResizeFailure::kNoMemory; }

  // The PNG file's bytes, moved out; empty before a successful Finish.
  Bytes Take() { return std::move(png_); }

 private:
  PngOptions options_;
  ArgbPixels picture_;
  std::vector<std::uint8_t> row_;  // the row being made: blue, green, red
  Bytes png_;
};

// The picture resized to newWidth x newHeight (by ScaleNearest's sampling when
// method is kResizeNearest, by ScaleAverage's otherwise) as the bytes of a PNG
// file; nothing when it cannot be made, and then `failure`, when given, says
// why, as for ResizePictureToSink. Its pixels are those of ResizePictureChecked's
// BMP.
std::optional<Bytes> ResizePictureToPng(const Bytes& picture, std::int32_t newWidth,
                                        std::int32_t newHeight, std::int32_t method,
                                        ResizeFailure* failure = nullptr);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_RESIZE_SINK_H_
