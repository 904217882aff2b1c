#include "imaging/bmp_sinks.h"

#include <algorithm>
#include <system_error>

#include "imaging/little_endian.h"
#include "platform/file_io.h"

namespace tessellon {

namespace {

constexpr std::size_t kHeaderBytes = 54;
// The file sink gathers about this many bytes of rows before it writes.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;

}  // namespace

std::size_t Bmp24Stride(int width) { return (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4; }

Bytes Bmp24Headers(int width, int height) {
  const std::uint64_t size = kHeaderBytes + Bmp24Stride(width) * static_cast<std::uint64_t>(height);
  Bytes headers = {'B', 'M'};
  headers.reserve(kHeaderBytes);
  Put32(headers, static_cast<std::uint32_t>(size));
  Put32(headers, 0);                                         // reserved
  Put32(headers, static_cast<std::uint32_t>(kHeaderBytes));  // where the pixels begin
  Put32(headers, 40);                                        // the info header's size
  Put32(headers, static_cast<std::uint32_t>(width));
  Put32(headers, static_cast<std::uint32_t>(height));
  Put16(headers, 1);   // planes
  Put16(headers, 24);  // bits per pixel; the rest (no compression, ...) is 0
  headers.resize(kHeaderBytes, 0);
  return headers;
}

bool BmpBytesSink::Start(int width, int height) {
  stride_ = Bmp24Stride(width);
  height_ = height;
  try {
    Bytes bmp = Bmp24Headers(width, height);
    bmp.resize(kHeaderBytes + stride_ * static_cast<std::size_t>(height));
    bmp_ = std::move(bmp);
    return true;
  } catch (...) {
    return false;
  }
}

std::uint8_t* BmpBytesSink::Row(int y) {
  return bmp_.data() + kHeaderBytes + stride_ * static_cast<std::size_t>(height_ - 1 - y);
}

BmpFileSink::BmpFileSink(std::filesystem::path path) : path_(std::move(path)) {}

BmpFileSink::~BmpFileSink() {
  if (temporary_.empty()) return;
  file_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

bool BmpFileSink::Fail(ResizeFailure why) {
  failure_ = why;
  if (!temporary_.empty()) {
    file_.close();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
  }
  return false;
}

bool BmpFileSink::Start(int width, int height) {
  stride_ = Bmp24Stride(width);
  height_ = height;
  bandRows_ = static_cast<int>(std::clamp<std::size_t>(kBandBytes / stride_, 1, height));
  bandFirst_ = 0;
  try {
    // Zeros once: the padding at each row's end is never written again.
    band_.assign(stride_ * static_cast<std::size_t>(bandRows_), 0);
  } catch (...) {
    return Fail(ResizeFailure::kNoMemory);
  }
  temporary_ = TemporaryPathBeside(path_);
  file_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!file_.is_open()) {
    temporary_.clear();  // nothing was created
    return Fail(ResizeFailure::kWriteFailed);
  }
  const Bytes headers = Bmp24Headers(width, height);
  file_.write(reinterpret_cast<const char*>(headers.data()),
              static_cast<std::streamsize>(headers.size()));
  if (!file_) return Fail(ResizeFailure::kWriteFailed);
  return true;
}

std::uint8_t* BmpFileSink::Row(int y) {
  // Within the band, the band's bottom row comes first, as in the file.
  const int last = std::min(bandFirst_ + bandRows_, height_) - 1;
  return band_.data() + stride_ * static_cast<std::size_t>(last - y);
}

bool BmpFileSink::RowDone(int y) {
  const int last = std::min(bandFirst_ + bandRows_, height_) - 1;
  if (y < last) return true;
  if (!WriteBand()) return Fail(ResizeFailure::kWriteFailed);
  bandFirst_ = y + 1;
  return true;
}

bool BmpFileSink::WriteBand() {
  const int last = std::min(bandFirst_ + bandRows_, height_) - 1;
  const std::size_t rows = static_cast<std::size_t>(last - bandFirst_ + 1);
  const std::size_t offset = kHeaderBytes + stride_ * static_cast<std::size_t>(height_ - 1 - last);
  file_.seekp(static_cast<std::streamoff>(offset));
  file_.write(reinterpret_cast<const char*>(band_.data()),
              static_cast<std::streamsize>(stride_ * rows));
  return static_cast<bool>(file_);
}

bool BmpFileSink::Finish() {
  if (temporary_.empty() || bandFirst_ != height_) return Fail(ResizeFailure::kWriteFailed);
  file_.close();
  if (file_.fail()) return Fail(ResizeFailure::kWriteFailed);
  std::error_code error;
  std::filesystem::rename(temporary_, path_, error);
  if (error) return Fail(ResizeFailure::kWriteFailed);
  temporary_.clear();
  std::vector<std::uint8_t>().swap(band_);
  return true;
}

}  // namespace tessellon
