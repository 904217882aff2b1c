/*
 * Wraps the two zlib-stream compressors and the size estimate that ranks filters without
 * compressing. LibdeflateCompressor keeps one libdeflate compressor for a level and remakes it
 * when the level changes. DeflateHuffmanOnly runs a fresh zlib stream on each call, and
 * HuffmanEstimate works from byte counts alone.
 */
#include "imaging/png_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessellon {

LibdeflateCompressor::~LibdeflateCompressor() {
  if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

bool LibdeflateCompressor::Deflate(const std::uint8_t* data, std::size_t size, int level,
                                   std::vector<std::uint8_t>& out) {
  level = std::clamp(level, 0, 12);
  // A libdeflate compressor is made for one level, so another level frees it first.
  if (compressor_ != nullptr && level_ != level) {
    libdeflate_free_compressor(compressor_);
    compressor_ = nullptr;
  }
  if (compressor_ == nullptr) {
    compressor_ = libdeflate_alloc_compressor(level);
    if (compressor_ == nullptr) return false;
    level_ = level;
  }
  // The bound covers the worst case, so one call can finish; a returned length of 0 means failure.
  out.resize(libdeflate_zlib_compress_bound(compressor_, size));
  const std::size_t length =
      libdeflate_zlib_compress(compressor_, data, size, out.data(), out.size());
  out.resize(length);
  return length > 0;
}

bool DeflateHuffmanOnly(const std::uint8_t* data, std::size_t size,
                        std::vector<std::uint8_t>& out) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY) != Z_OK) {
    return false;
  }
  out.resize(deflateBound(
      &stream, static_cast<uLong>(std::min<std::size_t>(size, std::numeric_limits<uLong>::max()))));
  stream.next_out = out.data();
  // deflateBound sized the buffer for the whole input, so one output buffer serves every input
  // piece.
  stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT32_MAX));
  // zlib counts in uInt: feed the input in pieces it can count.
  const std::uint8_t* next = data;
  std::size_t left = size;
  int status = Z_OK;
  do {
    const std::size_t piece = std::min<std::size_t>(left, std::size_t{1} << 30);
    stream.next_in = const_cast<Bytef*>(next);
    stream.avail_in = static_cast<uInt>(piece);
    next += piece;
    left -= piece;
    // Only the last piece finishes the stream; an empty input still runs once with Z_FINISH.
    status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
  } while (status == Z_OK && left > 0);
  const bool done = status == Z_STREAM_END;
  out.resize(done ? stream.total_out : 0);
  deflateEnd(&stream);
  return done;
}

std::size_t HuffmanEstimate(const std::uint64_t (&counts)[256]) {
  std::uint64_t total = 0;
  for (std::uint64_t c : counts) total += c;
  if (total == 0) return 0;
  double bits = 0;
  const double log2Total = std::log2(static_cast<double>(total));
  for (std::uint64_t c : counts) {
    // A Huffman code spends at least one bit on every byte, however common.
    if (c != 0) {
      // Three of one byte value and one of another: total 4, the first gets max(1, 0.415) = 1 bit
      // each and the second 2 bits, so 5 bits, rounded up to one byte.
      bits += static_cast<double>(c) * std::max(1.0, log2Total - std::log2(static_cast<double>(c)));
    }
  }
  return static_cast<std::size_t>(std::ceil(bits / 8));
}

}  // namespace tessellon
