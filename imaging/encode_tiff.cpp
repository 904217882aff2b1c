// The TIFF encoder through libtiff: RGBA, 8 bits per sample, unassociated alpha,
// LZW with horizontal differencing, strips of about 8 KB.

#include <tiffio.h>

#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/tiff_memory_io.h"

namespace tessellon {

Bytes EncodeTiff(const ArgbPixels& picture) {
  if (picture.IsEmpty()) return {};
  TiffMemoryFile file;
  {
    // The inner scope closes the handle before `file.written` is moved out; an early return closes
    // it as well.
    TiffHandle tiff(OpenTiffInMemory(file, "w"));
    if (tiff.get() == nullptr) return {};
    TIFF* t = tiff.get();
    // Unassociated alpha: the colour samples are stored without being multiplied by alpha.
    std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Asks libtiff for a row count per strip derived from the row size.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 4);
    for (int y = 0; y < picture.height; ++y) {
      const std::uint32_t* src = picture.Row(y);
      for (int x = 0; x < picture.width; ++x) {
        // Each 0xAARRGGBB word is reordered into R, G, B, A bytes.
        row[4 * x] = static_cast<std::uint8_t>(src[x] >> 16);
        row[4 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
        row[4 * x + 2] = static_cast<std::uint8_t>(src[x]);
        row[4 * x + 3] = static_cast<std::uint8_t>(src[x] >> 24);
      }
      // Rows are written in order from the top, as compressed strips require.
      if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return {};
    }
    if (!TIFFWriteDirectory(t)) return {};
  }  // closing flushes the last strip and the directory
  // Moves the bytes out of the memory file without copying them.
  return std::move(file.written);
}

}  // namespace tessellon
