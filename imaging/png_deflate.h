// The two compressors of PNG image data, both writing a zlib stream: libdeflate at
// a level (0-12), which finds repeated strings, and zlib's Huffman-only mode, which
// codes each byte by its frequency alone (no string search, so it is fast, and on
// the filtered rows of photos, where strings seldom repeat, it is also smaller).
// Callable from any thread; libdeflate's compressor is kept per thread.

#ifndef TESSELLON_IMAGING_PNG_DEFLATE_H_
#define TESSELLON_IMAGING_PNG_DEFLATE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessellon {

// Compresses data[0, size) into `out` (replaced); false when compression fails.
bool DeflateWithLibdeflate(const std::uint8_t* data, std::size_t size, int level,
                           std::vector<std::uint8_t>& out);
bool DeflateHuffmanOnly(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

// The bytes an order-0 Huffman code needs for data with these byte counts (the
// entropy, with at least one bit a byte): close to what DeflateHuffmanOnly
// writes, found without compressing.
std::size_t HuffmanEstimate(const std::uint64_t (&counts)[256]);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_DEFLATE_H_
