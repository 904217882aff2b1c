// Picture files crafted byte by byte in the tests: an Exif orientation put into a
// JPEG, a JPEG's frame size rewritten, small uncompressed TIFF files and a PNG
// cut short after a header claiming a huge picture, for the cases the encoders
// never write.

#ifndef TESSELLON_TESTS_IMAGING_CRAFTED_PICTURES_H_
#define TESSELLON_TESTS_IMAGING_CRAFTED_PICTURES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "codec/text.h"
#include "imaging/argb_pixels.h"

namespace tessellon::testing {

inline void PutBig16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void PutBig32(Bytes& b, std::uint32_t v) {
  PutBig16(b, v >> 16);
  PutBig16(b, v & 0xFFFF);
}

// `jpeg` with an APP1 Exif segment (big-endian, one directory entry: the
// Orientation) right after its start-of-image marker.
inline Bytes WithExifOrientation(const Bytes& jpeg, int orientation) {
  Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  PutBig32(exif, 8);  // the first directory
  PutBig16(exif, 1);  // one entry
  PutBig16(exif, 0x0112), PutBig16(exif, 3), PutBig32(exif, 1);
  PutBig16(exif, static_cast<std::uint32_t>(orientation)), PutBig16(exif, 0);
  PutBig32(exif, 0);  // no next directory
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.push_back(0xFF), out.push_back(0xE1);
  PutBig16(out, static_cast<std::uint32_t>(exif.size() + 2));
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// `jpeg` (baseline, as EncodeJpeg writes it) with its frame header claiming
// width x height.
inline Bytes WithJpegFrameSize(Bytes jpeg, int width, int height) {
  for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// An uncompressed 8-bit RGB TIFF (big-endian, one strip) of `picture` stored as
// it is, with an Orientation tag; `width` and `height` in its directory may
// claim another size, and `stripBytes` (0: the pixels' own) another strip size.
inline Bytes UncompressedTiff(const ArgbPixels& picture, int orientation, int width = 0,
                              int height = 0, std::uint32_t stripBytes = 0) {
  if (width == 0) width = picture.width;
  if (height == 0) height = picture.height;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(picture.width * picture.height * 3);
  if (stripBytes == 0) stripBytes = pixelBytes;
  Bytes b = {'M', 'M', 0, 42};
  const std::uint32_t bitsAt = 8, pixelsAt = 16, directoryAt = pixelsAt + pixelBytes;
  PutBig32(b, directoryAt);
  PutBig16(b, 8), PutBig16(b, 8), PutBig16(b, 8), PutBig16(b, 0);  // bits per sample
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.Row(y)[x];
      b.push_back(static_cast<std::uint8_t>(p >> 16));
      b.push_back(static_cast<std::uint8_t>(p >> 8));
      b.push_back(static_cast<std::uint8_t>(p));
    }
  }
  struct Entry {
    std::uint32_t tag, type, count, value;
  };
  const std::initializer_list<Entry> entries = {
      {256, 4, 1, static_cast<std::uint32_t>(width)},
      {257, 4, 1, static_cast<std::uint32_t>(height)},
      {258, 3, 3, bitsAt},
      {259, 3, 1, 1},  // no compression
      {262, 3, 1, 2},  // RGB
      {273, 4, 1, pixelsAt},
      {274, 3, 1, static_cast<std::uint32_t>(orientation)},
      {277, 3, 1, 3},
      {278, 4, 1, static_cast<std::uint32_t>(height)},
      {279, 4, 1, stripBytes},
      {284, 3, 1, 1},  // samples interleaved
  };
  PutBig16(b, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    PutBig16(b, e.tag), PutBig16(b, e.type), PutBig32(b, e.count);
    if (e.type == 3 && e.count == 1) {
      PutBig16(b, e.value), PutBig16(b, 0);
    } else {
      PutBig32(b, e.value);
    }
  }
  PutBig32(b, 0);
  return b;
}

// The CRC-32 of a PNG chunk (its type and data), bit by bit.
inline std::uint32_t PngCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// A PNG of a few dozen bytes whose header claims a 1-bit greyscale picture of
// width x height, and whose one IDAT chunk claims 1 MB, by deflate's best ratio
// enough for 2^27 such pixels in any shape, but holds only the start of a zlib
// stream before the file ends: what a header check lets through and the
// decoder then finds cut short.
inline Bytes PngClaimingSize(std::uint32_t width, std::uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutBig32(png, 13);
  const std::size_t header = png.size();
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  PutBig32(png, width);
  PutBig32(png, height);
  png.insert(png.end(), {1, 0, 0, 0, 0});  // 1 bit, greyscale, not interlaced
  PutBig32(png, PngCrc(png.data() + header, png.size() - header));
  PutBig32(png, 1u << 20);
  png.insert(png.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
  // A stored block of 16 zero bytes, not the last: the stream goes on past the file.
  png.insert(png.end(), {0x00, 0x10, 0x00, 0xEF, 0xFF});
  png.insert(png.end(), 16, 0);
  return png;
}

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_IMAGING_CRAFTED_PICTURES_H_
