#include "imaging/resampler.h"

#include <algorithm>

#include "imaging/large_buffers.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

// Replaces `table` by `count` zeros; false when memory runs out.
bool AllocateTable(std::vector<std::int32_t>& table, std::size_t count) {
  try {
    table.assign(count, 0);
    return true;
  } catch (...) {
    return false;
  }
}

// Replaces `pixels` by `count` zeros; false when memory runs out.
bool Allocate(PixelArray& pixels, std::size_t count) {
  try {
    PixelArray fresh;
    fresh.reserve(count);
    AdviseHugePages(fresh.data(), count * sizeof(std::int32_t));
    fresh.resize(count, 0);
    pixels.swap(fresh);
    return true;
  } catch (...) {
    return false;
  }
}

// The checks both scalers begin with; on success `dest` holds newWidth x newHeight
// zeros and xr, yr the ratios in thousandths.
bool Prepare(const PixelArray& source, int sourceWidth, int sourceHeight, int newWidth,
             int newHeight, PixelArray& dest, std::int64_t& xr, std::int64_t& yr) {
  if (sourceWidth < 1 || sourceHeight < 1) return false;
  if (source.size() <
      static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight)) {
    return false;
  }
  if (!PictureSizeAllowed(newWidth, newHeight)) return false;
  if (!Allocate(dest, static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight))) {
    return false;
  }
  // The products and quotients are whole numbers well below 2^53, so integer
  // division truncates exactly as the floating-point form would.
  xr = std::int64_t{sourceWidth} * 1000 / newWidth;
  yr = std::int64_t{sourceHeight} * 1000 / newHeight;
  return true;
}

}  // namespace

bool Resampler::ReadPixels(const DibBitmap& bitmap, PixelArray& pixels) const {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w < 1 || h < 1) return false;
  PixelArray fresh;
  if (!Allocate(fresh, static_cast<std::size_t>(w) * static_cast<std::size_t>(h))) return false;
  std::int32_t* out = fresh.data();
  const int bits = bitmap.BitCount();
  if (bits == 24 || bits == 32) {
    // The same values ReadPixel gives, read straight from the rows.
    const int step = bits / 8;
    const std::size_t stride = static_cast<std::size_t>(bitmap.Stride());
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = bitmap.PixelAddress() + stride * static_cast<std::size_t>(h - 1 - y);
      for (int x = 0; x < w; ++x, p += step) {
        *out++ = static_cast<std::int32_t>(p[2] | (p[1] << 8) | (p[0] << 16));
      }
    }
  } else {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) *out++ = bitmap.ReadPixel(x, y);
    }
  }
  pixels.swap(fresh);
  return true;
}

bool Resampler::WritePixels(DibBitmap& bitmap, const PixelArray& pixels, int width,
                            int height) const {
  std::int64_t n = std::int64_t{width} * height;
  if (width < 1 || height < 1 || n < 1) return false;
  if (pixels.size() < static_cast<std::size_t>(n)) return false;
  DibBitmap fresh;
  if (!fresh.Create(width, height, 24)) return false;
  const std::size_t stride = static_cast<std::size_t>(fresh.Stride());
  std::uint8_t* rows = fresh.MutablePixelAddress();
  const std::int32_t* in = pixels.data();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = rows + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x, p += 3) {
      std::uint32_t c = static_cast<std::uint32_t>(*in++);
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
    }
  }
  bitmap = std::move(fresh);
  return true;
}

std::int32_t Resampler::GetElement(const PixelArray& pixels, int width, int column, int row) const {
  if (pixels.empty()) return 0;
  std::int64_t i = (std::int64_t{row} - 1) * width + column;
  if (i > static_cast<std::int64_t>(pixels.size()) || i < 1) return 0;
  return pixels[static_cast<std::size_t>(i - 1)];
}

void Resampler::SetElement(PixelArray& pixels, int width, int column, int row,
                           std::int32_t value) const {
  if (pixels.empty()) return;
  std::int64_t i = (std::int64_t{row} - 1) * width + column;
  if (i < 1 || i > static_cast<std::int64_t>(pixels.size())) return;
  pixels[static_cast<std::size_t>(i - 1)] = value;
}

bool Resampler::ScaleNearest(const PixelArray& source, int sourceWidth, int sourceHeight,
                             int newWidth, int newHeight, PixelArray& dest) const {
  std::int64_t xr = 0, yr = 0;
  PixelArray out;
  if (!Prepare(source, sourceWidth, sourceHeight, newWidth, newHeight, out, xr, yr)) return false;
  // The source column (zero-based) of every result column; columns fit 32 bits.
  std::vector<std::int32_t> columns;
  if (!AllocateTable(columns, static_cast<std::size_t>(newWidth))) return false;
  for (std::int64_t x = 1; x <= newWidth; ++x) {
    columns[x - 1] = static_cast<std::int32_t>(std::max<std::int64_t>(1, x * xr / 1000) - 1);
  }
  std::int32_t* o = out.data();
  for (std::int64_t y = 1; y <= newHeight; ++y) {
    std::int64_t sy = std::max<std::int64_t>(1, y * yr / 1000);
    const std::int32_t* row = source.data() + (sy - 1) * sourceWidth;
    for (int x = 0; x < newWidth; ++x) *o++ = row[columns[x]];
  }
  dest.swap(out);
  return true;
}

bool Resampler::ScaleAverage(const PixelArray& source, int sourceWidth, int sourceHeight,
                             int newWidth, int newHeight, PixelArray& dest) const {
  std::int64_t xr = 0, yr = 0;
  PixelArray out;
  if (!Prepare(source, sourceWidth, sourceHeight, newWidth, newHeight, out, xr, yr)) return false;
  const std::int64_t xw = xr / 1000, yw = yr / 1000;
  // The sampled columns of result column x: c0 + 1 ... c0 + xw, then cr (zero-based
  // here); both lists are the same for every row, and columns fit 32 bits. The
  // sampled rows, r0 + 1 ... r0 + yw and then rb, are worked out per result row.
  std::vector<std::int32_t> firstColumn, rightColumn;
  if (!AllocateTable(firstColumn, static_cast<std::size_t>(newWidth)) ||
      !AllocateTable(rightColumn, static_cast<std::size_t>(newWidth))) {
    return false;
  }
  for (std::int64_t x = 1; x <= newWidth; ++x) {
    firstColumn[x - 1] = static_cast<std::int32_t>(xr * (x - 1) / 1000);  // just before the block
    rightColumn[x - 1] = static_cast<std::int32_t>(std::max<std::int64_t>(1, xr * x / 1000) - 1);
  }
  const std::int64_t samples = (xw + 1) * (yw + 1);
  std::int32_t* o = out.data();
  for (std::int64_t y = 1; y <= newHeight; ++y) {
    const std::int64_t r0 = yr * (y - 1) / 1000;
    const std::int64_t rb = std::max<std::int64_t>(1, yr * y / 1000);
    const std::int32_t* blockRows = source.data() + r0 * sourceWidth;  // row r0 + 1
    const std::int32_t* bottomRow = source.data() + (rb - 1) * sourceWidth;
    for (int x = 0; x < newWidth; ++x) {
      std::int64_t s0 = 0, s1 = 0, s2 = 0;
      auto sample = [&](std::int32_t value) {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        s0 += v & 0xFF;
        s1 += (v >> 8) & 0xFF;
        s2 += (v >> 16) & 0xFF;
      };
      auto add = [&](std::int64_t column) {
        const std::int32_t* p = blockRows + column;
        for (std::int64_t j = 0; j < yw; ++j, p += sourceWidth) sample(*p);
        sample(bottomRow[column]);
      };
      for (std::int64_t k = 0; k < xw; ++k) add(firstColumn[x] + k);
      add(rightColumn[x]);
      *o++ = static_cast<std::int32_t>((s0 / samples) | ((s1 / samples) << 8) |
                                       ((s2 / samples) << 16));
    }
  }
  dest.swap(out);
  return true;
}

}  // namespace tessellon
