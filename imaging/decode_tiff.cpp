// TIFF decoding through libtiff: the first page, any photometric interpretation
// libtiff's RGBA reader handles. libtiff's messages go to handlers of this file that
// drop them, and its single allocations are bounded.

#include <tiffio.h>

#include <cstring>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"
#include "imaging/tiff_memory_io.h"

namespace tessellon {

bool DecodeTiff(const std::uint8_t* data, std::size_t size, ArgbPixels& out) {
  out = ArgbPixels();
  if (size < 8) return false;
  bool littleEndian = data[0] == 'I' && data[1] == 'I';
  bool bigEndian = data[0] == 'M' && data[1] == 'M';
  if (!littleEndian && !bigEndian) return false;

  TiffMemoryFile file;
  file.readData = data;
  file.size = size;
  TiffHandle tiff(OpenTiffInMemory(file, "rm"));
  if (tiff.get() == nullptr) return false;

  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
    return false;
  }
  if (!PictureSizeAllowed(width, height)) return false;
  char message[1024];
  if (!TIFFRGBAImageOK(tiff.get(), message)) return false;
  ArgbPixels picture;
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
