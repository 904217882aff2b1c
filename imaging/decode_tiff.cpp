// TIFF decoding through libtiff: the first page, any photometric interpretation
// libtiff's RGBA reader handles. libtiff's messages go to handlers of this file that
// drop them, and its single allocations are bounded.

#include <tiffio.h>

#include <cstring>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"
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
// the bytes are no TIFF or the directory is broken.
TIFF* OpenFirstPage(const std::uint8_t* data, std::size_t size, TiffMemoryFile& file) {
  if (size < 8) return nullptr;
  bool littleEndian = data[0] == 'I' && data[1] == 'I';
  bool bigEndian = data[0] == 'M' && data[1] == 'M';
  if (!littleEndian && !bigEndian) return nullptr;
  file.readData = data;
  file.size = size;
  return OpenTiffInMemory(file, "rm");
}

// The first page's size from its tags; false when a tag is missing or the size
// passes the bound.
bool PageSize(TIFF* tiff, std::uint32_t& width, std::uint32_t& height) {
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    return false;
  }
  return PictureSizeAllowed(width, height);
}

}  // namespace

bool ReadTiffSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  TiffMemoryFile file;
  TiffHandle tiff(OpenFirstPage(data, size, file));
  std::uint32_t w = 0, h = 0;
  if (tiff.get() == nullptr || !PageSize(tiff.get(), w, h)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool DecodeTiff(const std::uint8_t* data, std::size_t size, ArgbPixels& out) {
  out = ArgbPixels();
  TiffMemoryFile file;
  TiffHandle tiff(OpenFirstPage(data, size, file));
  std::uint32_t width = 0, height = 0;
  if (tiff.get() == nullptr || !PageSize(tiff.get(), width, height)) return false;
  ArgbPixels picture;
  std::uint16_t samples = 0;
  bool unassociatedAlpha = false;
  if (IsPlainRgb(tiff.get(), samples, unassociatedAlpha)) {
    if (!AllocateArgb(picture, width, height) || !ReadPlainRgb(tiff.get(), samples, picture)) {
      return false;
    }
    out = std::move(picture);
    return true;
  }
  char message[1024];
  if (!TIFFRGBAImageOK(tiff.get(), message)) return false;
  if (!AllocateArgb(picture, width, height)) return false;
  auto* raster = reinterpret_cast<std::uint32_t*>(picture.pixels.get());
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_TOPLEFT, 1)) {
    return false;
  }
  // libtiff packs red in the low byte; ours has blue there.
  std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t p = raster[i];
    raster[i] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
  }
  out = std::move(picture);
  return true;
}

}  // namespace tessellon
