// libtiff over a byte buffer in memory instead of a file, for reading and writing,
// with libtiff's messages silenced and its single allocations bounded. Used only by
// the TIFF decoder and encoder.

#ifndef TESSELLON_IMAGING_TIFF_MEMORY_IO_H_
#define TESSELLON_IMAGING_TIFF_MEMORY_IO_H_

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/text.h"

namespace tessellon {

// The largest single block libtiff may allocate: a whole uncompressed strip of the
// largest picture allowed, with room to spare. The decoder holds its own buffers
// of decoded samples to the same bound.
inline constexpr tmsize_t kMaxTiffAllocation = tmsize_t{640} << 20;

// The buffer behind one open TIFF: readData/size for reading; written bytes go to
// `written` (which then also serves reads, as libtiff reads back what it wrote).
struct TiffMemoryFile {
  const std::uint8_t* readData = nullptr;
  std::size_t size = 0;
  Bytes written;
  bool writing = false;
  std::uint64_t position = 0;
};

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens `file` with libtiff's `mode` ("rm" to read, "w" to write); null on failure.
// `file` must outlive the handle.
TIFF* OpenTiffInMemory(TiffMemoryFile& file, const char* mode);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_TIFF_MEMORY_IO_H_
