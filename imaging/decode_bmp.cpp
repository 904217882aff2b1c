// BMP decoding, our own: the file layout is plain enough that no library is
// needed. Accepted: the OS/2 core header (12 bytes) and the Windows info headers
// (40 bytes and the longer versions 2 to 5); 1, 4, 8, 16, 24 and 32 bits per pixel;
// bottom-up and top-down rows; BI_RGB, BI_BITFIELDS (with or without an alpha
// mask), BI_ALPHABITFIELDS, RLE8 and RLE4. Every read is checked against the end of
// the data; a file that ends inside its pixel rows is damaged.
//
// The size bound, checked with the header: stored rows must be there in full
// (exactly stride x (rows - 1) + the last row's bytes). Run-length data yields at
// most 255 pixels for every 2 bytes (a run's count and value), so it must hold
// at least 2 bytes for every 255 pixels declared; pixels left out by the
// end-of-line, move and end-of-picture marks are taken as not held, as no
// encoder of whole pictures leaves most of a picture out. Run-length data that
// ends before its end-of-picture mark, or before its last row, is damaged.
//
// Alpha comes only from an explicit alpha mask; the fourth byte of a 32-bit BI_RGB
// pixel is padding, so such pixels are opaque.

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/little_endian.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// One colour channel described by a bit mask, scaled to 0-255.
struct Channel {
  int shift = 0;
  std::uint32_t max = 0;  // 0: the channel is absent
  explicit Channel(std::uint32_t mask = 0) {
    if (mask == 0) return;
    while ((mask & 1) == 0) mask >>= 1, ++shift;
    max = mask;  // contiguous masks only; stray higher bits just widen the range
  }
  std::uint32_t Get(std::uint32_t pixel, std::uint32_t absent) const {
    if (max == 0) return absent;
    std::uint64_t v = (pixel >> shift) & max;
    return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
  }
};

struct BmpLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, always positive
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
  std::uint32_t palette[256];
  int paletteCount = 0;
  std::size_t pixelOffset = 0;
};

bool ReadLayoutOnly(const std::uint8_t* data, std::size_t size, BmpLayout& layout,
                    DecodeFailure* why) {
  if (data == nullptr || size < 2 || data[0] != 'B' || data[1] != 'M') {
    return Fail(why, DecodeFailure::kNotAPicture);
  }
  // From here on, a header that does not hold together is a damaged BMP, and a
  // form this reader does not take is no picture it reads.
  if (size < 14 + 12) return Fail(why, DecodeFailure::kDamaged);
  std::uint32_t headerSize = Read32(data + 14);
  if (headerSize < 12 || headerSize > size - 14) return Fail(why, DecodeFailure::kDamaged);
  const std::uint8_t* h = data + 14;
  bool core = headerSize < 40;
  int paletteEntrySize = core ? 3 : 4;
  std::uint32_t coloursUsed = 0;
  if (core) {
    if (headerSize != 12) return Fail(why, DecodeFailure::kNotAPicture);
    layout.width = Read16(h + 4);
    layout.height = Read16(h + 6);
    layout.bits = static_cast<int>(Read16(h + 10));
  } else {
    layout.width = static_cast<std::int32_t>(Read32(h + 4));
    layout.height = static_cast<std::int32_t>(Read32(h + 8));
    layout.bits = static_cast<int>(Read16(h + 14));
    layout.compression = Read32(h + 16);
    coloursUsed = Read32(h + 32);
  }
  if (layout.height < 0) {
    layout.topDown = true;
    layout.height = -layout.height;
  }
  if (!PictureSizeAllowed(layout.width, layout.height)) {
    return Fail(why, layout.width < 1 || layout.height < 1 ? DecodeFailure::kDamaged
                                                           : DecodeFailure::kTooLarge);
  }

  std::size_t tableStart = 14 + headerSize;
  switch (layout.compression) {
    case kRgb:
      if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 16 &&
          layout.bits != 24 && layout.bits != 32) {
        return Fail(why, DecodeFailure::kNotAPicture);
      }
      break;
    case kRle8:
    case kRle4:
      if (layout.bits != (layout.compression == kRle8 ? 8 : 4) || layout.topDown) {
        return Fail(why, DecodeFailure::kNotAPicture);
      }
      break;
    case kBitFields:
    case kAlphaBitFields: {
      if (layout.bits != 16 && layout.bits != 32) return Fail(why, DecodeFailure::kNotAPicture);
      int count = layout.compression == kAlphaBitFields ? 4 : 3;
      const std::uint8_t* m;
      if (headerSize >= 52) {
        m = h + 40;
        if (headerSize >= 56) count = 4;
      } else {
        if (tableStart + count * 4 > size) return Fail(why, DecodeFailure::kDamaged);
        m = data + tableStart;
        tableStart += count * 4;
      }
      for (int i = 0; i < count; ++i) layout.masks[i] = Read32(m + i * 4);
      layout.hasMasks = true;
      break;
    }
    default:
      return Fail(why, DecodeFailure::kNotAPicture);
  }
  if (layout.compression == kRgb && headerSize >= 56 && layout.bits == 32 && Read32(h + 52) != 0) {
    // A version 3+ header may carry an alpha mask even for BI_RGB; honour it.
    layout.masks[0] = 0x00FF0000;
    layout.masks[1] = 0x0000FF00;
    layout.masks[2] = 0x000000FF;
    layout.masks[3] = Read32(h + 52);
    layout.hasMasks = true;
  }

  if (layout.bits <= 8) {
    std::uint32_t full = 1u << layout.bits;
    std::uint32_t count = coloursUsed == 0 || coloursUsed > full ? full : coloursUsed;
    for (std::uint32_t i = 0; i < 256; ++i) layout.palette[i] = 0xFF000000u;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t at = tableStart + static_cast<std::size_t>(i) * paletteEntrySize;
      if (at + 3 > size) break;
      layout.palette[i] = 0xFF000000u | (data[at + 2] << 16) | (data[at + 1] << 8) | data[at];
    }
    layout.paletteCount = static_cast<int>(count);
    tableStart += static_cast<std::size_t>(count) * paletteEntrySize;
  }

  std::uint32_t offset = Read32(data + 10);
  layout.pixelOffset = offset >= 14 + headerSize && offset < size ? offset : tableStart;
  if (layout.pixelOffset >= size) return Fail(why, DecodeFailure::kDamaged);
  return true;
}

// The bytes stored rows take: the stride, and the last row without its padding.
std::size_t Stride(const BmpLayout& layout) {
  return static_cast<std::size_t>((layout.width * layout.bits + 31) / 32) * 4;
}
std::size_t LastRowBytes(const BmpLayout& layout) {
  return static_cast<std::size_t>((layout.width * layout.bits + 7) / 8);
}

// True when the pixel data can hold the pixels the header declares (above).
bool PixelDataFits(const BmpLayout& layout, std::size_t size) {
  const std::uint64_t available = size - layout.pixelOffset;
  const std::uint64_t pixels = static_cast<std::uint64_t>(layout.width) * layout.height;
  if (layout.compression == kRle8 || layout.compression == kRle4) {
    return available >= (pixels + 254) / 255 * 2;
  }
  return available >= std::uint64_t{Stride(layout)} * (layout.height - 1) + LastRowBytes(layout);
}

// The layout of a BMP file whose pixel data can hold its pixels; `why` says why
// not.
bool ReadLayout(const std::uint8_t* data, std::size_t size, BmpLayout& layout, DecodeFailure* why) {
  if (!ReadLayoutOnly(data, size, layout, why)) return false;
  if (!PixelDataFits(layout, size)) return Fail(why, DecodeFailure::kDamaged);
  return true;
}

// Turns stored rows (BI_RGB and the bit-field forms) into ARGB pixels, one row
// at a time, in any order: every row's place in the file is known from the
// layout, and ReadLayout has seen that every row is there.
class StoredRows {
 public:
  StoredRows(const std::uint8_t* data, const BmpLayout& layout)
      : data_(data), layout_(layout), stride_(Stride(layout)) {
    std::uint32_t masks[4];
    std::memcpy(masks, layout.masks, sizeof masks);
    if (!layout.hasMasks && layout.bits == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
    red_ = Channel(masks[0]), green_ = Channel(masks[1]), blue_ = Channel(masks[2]);
    alpha_ = Channel(masks[3]);
  }

  // Row y of the picture as shown (from the top) into `dst` (width pixels).
  void Convert(int y, std::uint32_t* dst) const {
    const BmpLayout& layout = layout_;
    const int height = static_cast<int>(layout.height);
    const int fileRow = layout.topDown ? y : height - 1 - y;
    const std::uint8_t* src = data_ + layout.pixelOffset + stride_ * fileRow;
    const int width = static_cast<int>(layout.width);
    switch (layout.bits) {
      case 1:
      case 4:
      case 8: {
        int perByte = 8 / layout.bits;
        std::uint32_t mask = (1u << layout.bits) - 1;
        for (int x = 0; x < width; ++x) {
          int shift = 8 - layout.bits * (x % perByte + 1);
          dst[x] = layout.palette[(src[x / perByte] >> shift) & mask];
        }
        break;
      }
      case 24:
        for (int x = 0; x < width; ++x, src += 3) {
          dst[x] = 0xFF000000u | (src[2] << 16) | (src[1] << 8) | src[0];
        }
        break;
      case 32:
        if (!layout.hasMasks) {
          for (int x = 0; x < width; ++x, src += 4) {
            dst[x] = 0xFF000000u | (src[2] << 16) | (src[1] << 8) | src[0];
          }
          break;
        }
        [[fallthrough]];
      case 16:
        for (int x = 0; x < width; ++x) {
          std::uint32_t p = layout.bits == 16 ? Read16(src + 2 * x) : Read32(src + 4 * x);
          dst[x] = (alpha_.Get(p, 255) << 24) | (red_.Get(p, 0) << 16) | (green_.Get(p, 0) << 8) |
                   blue_.Get(p, 0);
        }
        break;
    }
  }

 private:
  const std::uint8_t* data_;
  BmpLayout layout_;
  std::size_t stride_;
  Channel red_, green_, blue_, alpha_;
};

bool IsRunLength(const BmpLayout& layout) {
  return layout.compression == kRle8 || layout.compression == kRle4;
}

// Every stored row into `out`.
bool ReadRows(const std::uint8_t* data, const BmpLayout& layout, ArgbPixels& out) {
  if (!AllocateArgb(out, layout.width, layout.height)) return false;
  const StoredRows rows(data, layout);
  for (int y = 0; y < out.height; ++y) rows.Convert(y, out.Row(y));
  return true;
}

// RLE8 and RLE4: runs and literal stretches of palette indexes, bottom row first.
// Pixels the runs skip keep palette entry 0. False when memory runs out or the
// data is damaged (`damaged` is then set).
bool ReadRunLengths(const std::uint8_t* data, std::size_t size, const BmpLayout& layout,
                    ArgbPixels& out, bool& damaged) {
  if (!AllocateArgb(out, layout.width, layout.height)) return false;
  int width = out.width, height = out.height;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = out.Row(y);
    for (int x = 0; x < width; ++x) row[x] = layout.palette[0];
  }
  bool four = layout.compression == kRle4;
  std::size_t p = layout.pixelOffset;
  std::int64_t x = 0, fileRow = 0;  // fileRow 0 is the bottom row
  auto put = [&](std::uint32_t index) {
    if (x < width && fileRow < height)
      out.Row(height - 1 - static_cast<int>(fileRow))[x] = layout.palette[index];
    ++x;
  };
  while (p + 2 <= size && fileRow < height) {
    std::uint32_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count; ++i) {
        put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++fileRow;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      if (p + 2 > size) break;
      x += data[p];
      fileRow += data[p + 1];
      p += 2;
    } else {  // `value` literal indexes, padded to a 16-bit boundary
      std::size_t bytes = four ? (value + 1) / 2 : value;
      if (p + bytes > size) break;
      for (std::uint32_t i = 0; i < value; ++i) {
        std::uint8_t b = data[p + (four ? i / 2 : i)];
        put(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
      }
      p += (bytes + 1) & ~std::size_t{1};
    }
  }
  // Every row ended without an end-of-picture mark: the picture is whole. Data
  // that ran out before is cut short.
  damaged = fileRow < height;
  return !damaged;
}

}  // namespace

struct BmpRowReader::Job {
  BmpLayout layout;
  StoredRows rows;
  Job(const std::uint8_t* data, const BmpLayout& read) : layout(read), rows(data, read) {}
};

BmpRowReader::BmpRowReader() = default;
BmpRowReader::~BmpRowReader() = default;

bool BmpRowReader::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  job_.reset();
  width_ = height_ = nextRow_ = 0;
  BmpLayout layout;
  if (!ReadLayout(data, size, layout, why)) return false;
  if (IsRunLength(layout)) return Fail(why, DecodeFailure::kNotAPicture);
  job_ = std::make_unique<Job>(data, layout);
  width_ = static_cast<int>(layout.width);
  height_ = static_cast<int>(layout.height);
  return true;
}

bool BmpRowReader::ReadRows(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (job_ == nullptr || count < 0 || count > height_ - nextRow_) {
    return Fail(why, DecodeFailure::kNotAPicture);
  }
  for (int i = 0; i < count; ++i) {
    job_->rows.Convert(nextRow_ + i, rows + static_cast<std::size_t>(i) * width_);
  }
  nextRow_ += count;
  return true;
}

bool ReadBmpSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 DecodeFailure* why) {
  BmpLayout layout;
  if (!ReadLayout(data, size, layout, why)) return false;
  width = static_cast<int>(layout.width);
  height = static_cast<int>(layout.height);  // a top-down file's too: rows, not sign
  return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  out = ArgbPixels();
  BmpLayout layout;
  if (!ReadLayout(data, size, layout, why)) return false;
  bool damaged = false;
  bool ok = IsRunLength(layout) ? ReadRunLengths(data, size, layout, out, damaged)
                                : ReadRows(data, layout, out);
  if (ok) return true;
  out = ArgbPixels();
  return Fail(why, damaged ? DecodeFailure::kDamaged : DecodeFailure::kNoMemory);
}

}  // namespace tessellon
