// The two places a resize writes its 24-bit BMP result: bytes in memory, and a
// file written as the rows come.
//
// Both lay the result out as DibBitmap does (a 14-byte file header, a 40-byte
// info header with a positive height, no colour table, rows padded with zeros to
// a multiple of four bytes and stored bottom row first). They are ResizeSinks
// for ResizePictureToSink; one object takes one result, on one thread.

#ifndef TESSELLON_IMAGING_BMP_SINKS_H_
#define TESSELLON_IMAGING_BMP_SINKS_H_

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "codec/text.h"
#include "imaging/resize_pipeline.h"

namespace tessellon {

// The 54 bytes of headers of a 24-bit BMP file of width x height, and its bytes
// per row. The caller keeps the size within the bound of picture_limits.h.
Bytes Bmp24Headers(int width, int height);
std::size_t Bmp24Stride(int width);

// The result as the bytes of a BMP file. Fails (kNoMemory) only when they cannot
// be allocated.
class BmpBytesSink : public ResizeSink {
 public:
  BmpBytesSink() = default;
  BmpBytesSink(const BmpBytesSink&) = delete;
  BmpBytesSink& operator=(const BmpBytesSink&) = delete;

  bool Start(int width, int height) override;
  std::uint8_t* Row(int y) override;
  bool RowDone(int) override { return true; }
  bool Finish() override { return true; }
  ResizeFailure Failure() const override { return ResizeFailure::kNoMemory; }

  // The file's bytes, moved out; empty before Start.
  Bytes Take() { return std::move(bmp_); }

 private:
  Bytes bmp_;
  std::size_t stride_ = 0;
  int height_ = 0;
};

// The result written to a file as it is made. Start creates a file beside
// `path` under a temporary name and writes the headers; rows are gathered a
// band at a time and each band written at its place (the bottom of the
// picture comes first in the file, so bands are written from the file's end
// towards its start, and the first one takes the file to its whole size);
// Finish closes the file and gives it the name `path`, replacing what was
// there. A sink that fails, or is destroyed before Finish, removes its
// temporary file. Fails with kWriteFailed when a file cannot be created,
// written or renamed, kNoMemory when its band cannot be allocated.
class BmpFileSink : public ResizeSink {
 public:
  explicit BmpFileSink(std::filesystem::path path);
  ~BmpFileSink() override;
  BmpFileSink(const BmpFileSink&) = delete;
  BmpFileSink& operator=(const BmpFileSink&) = delete;

  bool Start(int width, int height) override;
  std::uint8_t* Row(int y) override;
  bool RowDone(int y) override;
  bool Finish() override;
  ResizeFailure Failure() const override { return failure_; }

 private:
  bool Fail(ResizeFailure why);
  bool WriteBand();

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::ofstream file_;
  std::vector<std::uint8_t> band_;
  std::size_t stride_ = 0;
  int height_ = 0;
  int bandRows_ = 0;
  int bandFirst_ = 0;  // the top row of the band being gathered
  ResizeFailure failure_ = ResizeFailure::kWriteFailed;
};

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_BMP_SINKS_H_
