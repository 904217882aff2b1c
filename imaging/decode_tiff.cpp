// TIFF decoding through libtiff: the first page, any photometric interpretation
// libtiff's RGBA reader handles. libtiff's messages go to handlers of this file that
// drop them, and its single allocations are bounded.
//
// Damage: a strip or tile that cannot be read or decoded (data past the end of
// the file, compressed data that ends early or is garbled) fails the read, and a
// page whose directory cannot be read is damaged.
//
// The page is read in its stored order and turned upright by its Orientation tag
// (picture_orientation.h); libtiff's RGBA reader is asked for the stored order
// too, so that it flips nothing itself.
//
// The size bound, from the directory and the file's size: the strips or tiles
// must fit in the file at their compression's best ratio. Uncompressed: every
// bit of the pixels is stored. PackBits: a 2-byte run gives at most 128 bytes
// (64:1). LZW: at most 4096 bytes per 12-bit code (about 2731:1). Deflate: 1032:1
// (a length-258 match in 2 bits). JPEG: at least 1 bit for each 8 x 8 block of
// one component (512 pixels per byte). CCITT fax codes: at least 1 bit a row.
// Other compressions have no bound here.

#include <tiffio.h>

#include <cstring>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"
#include "imaging/picture_orientation.h"
#include "imaging/tiff_memory_io.h"

namespace tessellon {

namespace {

// The common layout (8-bit RGB or RGBA, samples interleaved, stored in strips) is
// read row by row as it is stored. libtiff's RGBA reader would premultiply an
// unassociated alpha channel and lose the colours of translucent pixels.
bool IsPlainRgb(TIFF* tiff, std::uint16_t& samples, bool& unassociatedAlpha) {
  std::uint16_t bits = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  unassociatedAlpha =
      samples == 4 && extraCount == 1 && extra != nullptr && extra[0] == EXTRASAMPLE_UNASSALPHA;
  return bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
         !TIFFIsTiled(tiff) && (samples == 3 || unassociatedAlpha);
}

bool ReadPlainRgb(TIFF* tiff, std::uint16_t samples, ArgbPixels& picture) {
  tmsize_t rowBytes = TIFFScanlineSize(tiff);
  if (rowBytes != static_cast<tmsize_t>(picture.width) * samples) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  for (int y = 0; y < picture.height; ++y) {
    if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
    std::uint32_t* out = picture.Row(y);
    const std::uint8_t* p = row.data();
    for (int x = 0; x < picture.width; ++x, p += samples) {
      std::uint32_t alpha = samples == 4 ? p[3] : 0xFF;
      out[x] = alpha << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
  }
  return true;
}

// Opens the file's first page (libtiff reads its directory, no strip); null when
// the bytes are no TIFF or the directory is broken, with `why` set.
TIFF* OpenFirstPage(const std::uint8_t* data, std::size_t size, TiffMemoryFile& file,
                    DecodeFailure* why) {
  bool littleEndian = data != nullptr && size >= 4 && data[0] == 'I' && data[1] == 'I';
  bool bigEndian = data != nullptr && size >= 4 && data[0] == 'M' && data[1] == 'M';
  if (!littleEndian && !bigEndian) {
    Fail(why, DecodeFailure::kNotAPicture);
    return nullptr;
  }
  file.readData = data;
  file.size = size;
  TIFF* tiff = size < 8 ? nullptr : OpenTiffInMemory(file, "rm");
  if (tiff == nullptr) Fail(why, DecodeFailure::kDamaged);
  return tiff;
}

// Whether `size` bytes can hold the page's pixels (the bound above).
bool PixelsFit(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::size_t size) {
  std::uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t bytes = (pixels * bits * samples + 7) / 8;
  const std::uint64_t have = size;
  switch (compression) {
    case COMPRESSION_NONE:
      return have >= bytes;
    case COMPRESSION_PACKBITS:
      return have * 64 >= bytes;
    case COMPRESSION_LZW:
      return have * (4096 * 8 / 12) >= bytes;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return have * 1032 >= bytes;
    case COMPRESSION_JPEG:
      return have * 512 >= pixels;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return have * 8 >= height;
    default:
      return true;
  }
}

// The first page's stored size from its tags and its orientation; false when a
// tag is missing, the size passes the bound or the file cannot hold it.
bool PageSize(TIFF* tiff, std::size_t size, std::uint32_t& width, std::uint32_t& height,
              int& orientation, DecodeFailure* why) {
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    return Fail(why, DecodeFailure::kDamaged);
  }
  if (!PictureSizeAllowed(width, height)) {
    return Fail(why, width < 1 || height < 1 ? DecodeFailure::kDamaged : DecodeFailure::kTooLarge);
  }
  if (!PixelsFit(tiff, width, height, size)) return Fail(why, DecodeFailure::kDamaged);
  std::uint16_t value = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &value);
  orientation = value >= 1 && value <= 8 ? value : 1;
  return true;
}

}  // namespace

bool ReadTiffSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                  DecodeFailure* why) {
  TiffMemoryFile file;
  TiffHandle tiff(OpenFirstPage(data, size, file, why));
  std::uint32_t w = 0, h = 0;
  int orientation = 1;
  if (tiff.get() == nullptr || !PageSize(tiff.get(), size, w, h, orientation, why)) return false;
  const bool swap = SwapsSides(orientation);
  width = static_cast<int>(swap ? h : w);
  height = static_cast<int>(swap ? w : h);
  return true;
}

bool DecodeTiff(const std::uint8_t* data, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  out = ArgbPixels();
  TiffMemoryFile file;
  TiffHandle tiff(OpenFirstPage(data, size, file, why));
  std::uint32_t width = 0, height = 0;
  int orientation = 1;
  if (tiff.get() == nullptr || !PageSize(tiff.get(), size, width, height, orientation, why)) {
    return false;
  }
  ArgbPixels picture;
  std::uint16_t samples = 0;
  bool unassociatedAlpha = false;
  if (IsPlainRgb(tiff.get(), samples, unassociatedAlpha)) {
    if (!AllocateArgb(picture, width, height)) return Fail(why, DecodeFailure::kNoMemory);
    if (!ReadPlainRgb(tiff.get(), samples, picture)) return Fail(why, DecodeFailure::kDamaged);
    if (!ApplyOrientation(picture, orientation)) return Fail(why, DecodeFailure::kNoMemory);
    out = std::move(picture);
    return true;
  }
  char message[1024];
  if (!TIFFRGBAImageOK(tiff.get(), message)) return Fail(why, DecodeFailure::kNotAPicture);
  if (!AllocateArgb(picture, width, height)) return Fail(why, DecodeFailure::kNoMemory);
  auto* raster = reinterpret_cast<std::uint32_t*>(picture.pixels.get());
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, orientation, 1)) {
    return Fail(why, DecodeFailure::kDamaged);
  }
  // libtiff packs red in the low byte; ours has blue there.
  std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t p = raster[i];
    raster[i] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
  }
  if (!ApplyOrientation(picture, orientation)) return Fail(why, DecodeFailure::kNoMemory);
  out = std::move(picture);
  return true;
}

}  // namespace tessellon
