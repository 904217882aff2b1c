/*
 * Encodes an ArgbPixels picture as PNG bytes. EncodePng plans the layout, builds a PaletteIndex
 * for palette plans and passes the picture to one of two writers. The libdeflate writer filters
 * the whole picture by a ChoosePngCoding choice into one buffer, compresses it once and writes the
 * chunks itself. The libpng writer hands libpng one packed row at a time. Only the libdeflate path
 * holds the whole filtered picture, so it is taken up to kMaxWholePngBytes of filtered data, and
 * only it uses the PngCodingShare.
 */
#include "imaging/png_encoder.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/png_coding_choice.h"
#include "imaging/png_colours.h"
#include "imaging/png_deflate.h"
#include "imaging/png_filters.h"

namespace tessellon {

PngOptions DefaultPngOptions() { return PngOptions(); }

namespace {

// ---- libpng over zlib ----

struct PngWriteJob {
  // Owns libpng's write and info structs; its destructor frees them on every return, an error
  // longjmp included.
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes out;
  std::vector<std::uint8_t> paletteRgb, paletteAlpha;  // outlive a longjmp
  ~PngWriteJob() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

// libpng's write callback: appends to the job given to png_set_write_fn.
void WriteToBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  job->out.insert(job->out.end(), data, data + count);
}
// Output goes straight into memory, so flushing has nothing to do.
void Flush(png_structp) {}
// Errors jump back to the setjmp in WriteWithLibpng, which then returns false; warnings are
// dropped.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

int LibpngFilters(PngFilter filter, const PngColourPlan& plan) {
  switch (filter) {
    case PngFilter::kNone:
      return PNG_FILTER_NONE;
    case PngFilter::kSub:
      return PNG_FILTER_SUB;
    case PngFilter::kUp:
      return PNG_FILTER_UP;
    case PngFilter::kAverage:
      return PNG_FILTER_AVG;
    case PngFilter::kPaeth:
      return PNG_FILTER_PAETH;
    case PngFilter::kMeasured:
      // Without a trial: libpng's own choice per row, except for palettes, whose
      // indices filters seldom help.
      if (plan.type == PngColourType::kPalette) return PNG_FILTER_NONE;
      break;
    case PngFilter::kAdaptive:
      break;
  }
  // kAdaptive, and kMeasured for non-palette plans, let libpng choose a filter for each row from
  // all five.
  return PNG_ALL_FILTERS;
}

// The palette and tRNS chunks' contents of a palette plan.
void PaletteChunks(const PngColourPlan& plan, std::vector<std::uint8_t>& rgb,
                   std::vector<std::uint8_t>& alpha) {
  for (std::uint32_t c : plan.palette) {
    rgb.push_back(static_cast<std::uint8_t>(c >> 16));
    rgb.push_back(static_cast<std::uint8_t>(c >> 8));
    rgb.push_back(static_cast<std::uint8_t>(c));
  }
  // Only the leading translucent entries get alpha values; the opaque entries sorted after them
  // need none.
  for (std::size_t i = 0; i < plan.translucentEntries; ++i) {
    alpha.push_back(static_cast<std::uint8_t>(plan.palette[i] >> 24));
  }
}

bool WriteWithLibpng(PngWriteJob& job, const ArgbPixels& picture, const PngColourPlan& plan,
                     const PaletteIndex* index, const PngOptions& options,
                     std::vector<std::uint8_t>& row) {
  // Nonzero when OnError jumps back here; the caller's PngWriteJob then frees the structs.
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_write_fn(job.png, &job, WriteToBytes, Flush);
  // libpng refuses to write rows wider than a million pixels unless told otherwise;
  // every picture the module holds is a valid PNG size.
  png_set_user_limits(job.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), plan.bitDepth, static_cast<int>(plan.type),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<std::uint8_t>& rgb = job.paletteRgb;
  std::vector<std::uint8_t>& alpha = job.paletteAlpha;
  if (plan.type == PngColourType::kPalette) {
    PaletteChunks(plan, rgb, alpha);
    png_set_PLTE(job.png, job.info, reinterpret_cast<png_const_colorp>(rgb.data()),
                 static_cast<int>(plan.palette.size()));
    if (!alpha.empty()) {
      png_set_tRNS(job.png, job.info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
  }
  png_set_filter(job.png, PNG_FILTER_TYPE_BASE, LibpngFilters(options.filter, plan));
  // zlib levels stop at 9, while options.level may reach libdeflate's 12.
  png_set_compression_level(job.png, std::clamp(options.level, 0, 9));
  // A measured compressor gets zlib's default strategy on this path; only kHuffmanOnly changes it.
  if (options.compressor == PngCompressor::kHuffmanOnly) {
    png_set_compression_strategy(job.png, Z_HUFFMAN_ONLY);
  }
  png_write_info(job.png, job.info);
  // One packed row buffer, sized by the caller to RowBytes, is reused for every row; libpng
  // filters and compresses each one it is given.
  for (int y = 0; y < picture.height; ++y) {
    PackPngRow(plan, index, picture.Row(y), picture.width, row.data());
    png_write_row(job.png, row.data());
  }
  png_write_end(job.png, job.info);
  return true;
}

Bytes EncodeWithLibpng(const ArgbPixels& picture, const PngColourPlan& plan,
                       const PaletteIndex* index, const PngOptions& options) {
  std::vector<std::uint8_t> row(plan.RowBytes(picture.width));
  PngWriteJob job;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (job.png == nullptr) return {};
  job.info = png_create_info_struct(job.png);
  // A struct that cannot be made gives an empty result, as a write error does.
  if (job.info == nullptr) return {};
  if (!WriteWithLibpng(job, picture, plan, index, options, row)) return {};
  return std::move(job.out);
}

// ---- our filtering, libdeflate in one piece ----

void PutChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t length) {
  // A chunk is a 4-byte big-endian length, the 4-byte type, the data, then a CRC-32 of type and
  // data only.
  std::uint8_t header[8] = {
      static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
      static_cast<std::uint8_t>(length >> 8),  static_cast<std::uint8_t>(length),
      static_cast<std::uint8_t>(type[0]),      static_cast<std::uint8_t>(type[1]),
      static_cast<std::uint8_t>(type[2]),      static_cast<std::uint8_t>(type[3])};
  out.insert(out.end(), header, header + 8);
  if (length > 0) out.insert(out.end(), data, data + length);
  // header + 4 skips the length, which the CRC does not cover.
  std::uint32_t crc = libdeflate_crc32(0, header + 4, 4);
  if (length > 0) crc = libdeflate_crc32(crc, data, length);
  std::uint8_t tail[4] = {static_cast<std::uint8_t>(crc >> 24),
                          static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 8),
                          static_cast<std::uint8_t>(crc)};
  out.insert(out.end(), tail, tail + 4);
}

Bytes EncodeWithLibdeflate(const ArgbPixels& picture, const PngColourPlan& plan,
                           const PaletteIndex* index, const PngOptions& options,
                           const PngCodingShare& share) {
  // One compressor for the trials and the picture, freed when the encoding ends.
  LibdeflateCompressor compressor;
  // The trials and the picture share this compressor, so a level kept between them is not remade.
  const PngCoding coding = ChoosePngCoding(picture, plan, index, options, compressor, share);
  const std::size_t rowBytes = plan.RowBytes(picture.width);
  const std::size_t step = plan.FilterStep();
  const std::size_t filteredSize = (rowBytes + 1) * static_cast<std::size_t>(picture.height);
  std::vector<std::uint8_t> filtered(filteredSize);
  // Row y is packed into rows[y % 2] and filtered against rows[(y + 1) % 2], which holds row y -
  // 1; for y = 0 that is rows[1], all zeros.
  std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(rowBytes),
                                       std::vector<std::uint8_t>(rowBytes, 0)};
  const bool adaptive = coding.filter == static_cast<int>(PngFilter::kAdaptive);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = rows[y % 2].data();
    const std::uint8_t* up = rows[(y + 1) % 2].data();
    PackPngRow(plan, index, picture.Row(y), picture.width, row);
    // Row y starts at (rowBytes + 1) * y, its filter byte first.
    std::uint8_t* out = filtered.data() + (rowBytes + 1) * static_cast<std::size_t>(y);
    if (adaptive) {
      FilterPngRowAdaptive(row, up, rowBytes, step, out);
    } else {
      FilterPngRow(coding.filter, row, up, rowBytes, step, out);
    }
  }

  std::vector<std::uint8_t> compressed;
  // zlib's Huffman-only mode or libdeflate at options.level, as the choice says; a failure gives
  // an empty result.
  const bool done =
      coding.huffmanOnly
          ? DeflateHuffmanOnly(filtered.data(), filteredSize, compressed)
          : compressor.Deflate(filtered.data(), filteredSize, options.level, compressed);
  if (!done) return {};
  // The filtered picture is freed before the file is built, so it and the output are not held
  // together.
  filtered = std::vector<std::uint8_t>();

  std::vector<std::uint8_t> rgb, alpha;
  if (plan.type == PngColourType::kPalette) PaletteChunks(plan, rgb, alpha);
  Bytes out;
  // Signature 8, IHDR 25 (12 + 13), then 12 bytes of length, type and CRC for each of PLTE, tRNS,
  // IDAT and IEND, plus 12 more.
  out.reserve(8 + 25 + rgb.size() + 12 + alpha.size() + 12 + compressed.size() + 12 + 12);
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  const std::uint32_t w = static_cast<std::uint32_t>(picture.width);
  const std::uint32_t h = static_cast<std::uint32_t>(picture.height);
  // Width and height big-endian, bit depth, colour type (the enum holds PNG's codes 2, 3 and 6),
  // then compression, filter and interlace methods, all 0.
  const std::uint8_t ihdr[13] = {static_cast<std::uint8_t>(w >> 24),
                                 static_cast<std::uint8_t>(w >> 16),
                                 static_cast<std::uint8_t>(w >> 8),
                                 static_cast<std::uint8_t>(w),
                                 static_cast<std::uint8_t>(h >> 24),
                                 static_cast<std::uint8_t>(h >> 16),
                                 static_cast<std::uint8_t>(h >> 8),
                                 static_cast<std::uint8_t>(h),
                                 static_cast<std::uint8_t>(plan.bitDepth),
                                 static_cast<std::uint8_t>(plan.type),
                                 0,
                                 0,
                                 0};
  PutChunk(out, "IHDR", ihdr, sizeof ihdr);
  // Empty vectors mean a non-palette plan, or a palette with no translucent entry, and the chunk
  // is left out.
  if (!rgb.empty()) PutChunk(out, "PLTE", rgb.data(), rgb.size());
  if (!alpha.empty()) PutChunk(out, "tRNS", alpha.data(), alpha.size());
  PutChunk(out, "IDAT", compressed.data(), compressed.size());
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

Bytes EncodePng(const ArgbPixels& picture, const PngOptions& options) {
  // Without a share the picture is tried in full on its own.
  return EncodePng(picture, options, PngCodingShare());
}

Bytes EncodePng(const ArgbPixels& picture, const PngOptions& options, const PngCodingShare& share) {
  // An empty picture gives no bytes at all, not a PNG.
  if (picture.IsEmpty()) return {};
  const PngColourPlan plan = PlanPngColours(picture, options.reduceColours);
  std::optional<PaletteIndex> index;
  // Only palette plans get an index; the others pass a null lookup.
  if (plan.type == PngColourType::kPalette) index.emplace(plan.palette);
  const PaletteIndex* lookup = index ? &*index : nullptr;
  // A picture 790 RGB pixels wide and 487 high comes to 2371 * 487 = 1,154,677 filtered bytes.
  const std::size_t filteredSize =
      (plan.RowBytes(picture.width) + 1) * static_cast<std::size_t>(picture.height);
  if (options.backend == PngBackend::kLibdeflate && filteredSize <= kMaxWholePngBytes) {
    return EncodeWithLibdeflate(picture, plan, lookup, options, share);
  }
  // The libpng backend, or a picture too large to filter whole, goes through libpng; the share is
  // not used there.
  return EncodeWithLibpng(picture, plan, lookup, options);
}

}  // namespace tessellon
