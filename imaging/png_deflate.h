// The two compressors of PNG image data, both writing a zlib stream: libdeflate at
// a level (0-12), which finds repeated strings, and zlib's Huffman-only mode, which
// codes each byte by its frequency alone (no string search, so it is fast, and on
// the filtered rows of photos, where strings seldom repeat, it is also smaller).
// Callable from any thread; libdeflate's compressor belongs to the caller
// (LibdeflateCompressor), one per encoding.

#ifndef TESSELLON_IMAGING_PNG_DEFLATE_H_
#define TESSELLON_IMAGING_PNG_DEFLATE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

struct libdeflate_compressor;

namespace tessellon {

// libdeflate's compressor, made at the first compression and made again when
// another level is asked for (the coding trials and the encoding of a picture
// use the level of its options, so that is seldom). It is owned by the
// encoding that uses it and freed with it, on the thread that made it: never
// kept in thread-local storage, whose destructors run after MinGW's threads
// have torn down what they free into. One thread at a time; not copyable.
class LibdeflateCompressor {
 public:
  LibdeflateCompressor() = default;
  ~LibdeflateCompressor();

  LibdeflateCompressor(const LibdeflateCompressor&) = delete;
  LibdeflateCompressor& operator=(const LibdeflateCompressor&) = delete;

  // Compresses data[0, size) at `level` (clamped to 0-12) into `out` (replaced);
  // false when the compressor cannot be made or compression fails.
  bool Deflate(const std::uint8_t* data, std::size_t size, int level,
               std::vector<std::uint8_t>& out);

 private:
  libdeflate_compressor* compressor_ = nullptr;
  int level_ = -1;
};

// Compresses data[0, size) into `out` (replaced); false when compression fails.
bool DeflateHuffmanOnly(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

// The bytes an order-0 Huffman code needs for data with these byte counts (the
// entropy, with at least one bit a byte): close to what DeflateHuffmanOnly
// writes, found without compressing.
std::size_t HuffmanEstimate(const std::uint64_t (&counts)[256]);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_DEFLATE_H_
