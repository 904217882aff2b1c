#include "imaging/png_encoder.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessellon {

PngOptions DefaultPngOptions() { return PngOptions(); }

namespace {

// ---- libpng over zlib ----

struct PngWriteJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes out;
  ~PngWriteJob() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

void WriteToBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  job->out.insert(job->out.end(), data, data + count);
}
void Flush(png_structp) {}
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

int LibpngFilters(PngFilter filter) {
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
    case PngFilter::kAdaptive:
      break;
  }
  return PNG_ALL_FILTERS;
}

bool WriteWithLibpng(PngWriteJob& job, const ArgbPixels& picture, const PngOptions& options) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_write_fn(job.png, &job, WriteToBytes, Flush);
  // libpng refuses to write rows wider than a million pixels unless told otherwise;
  // every picture the module holds is a valid PNG size.
  png_set_user_limits(job.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(job.png, PNG_FILTER_TYPE_BASE, LibpngFilters(options.filter));
  png_set_compression_level(job.png, std::clamp(options.level, 0, 9));
  png_write_info(job.png, job.info);
  png_set_bgr(job.png);  // our pixels sit in memory as blue, green, red, alpha
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(job.png, reinterpret_cast<png_const_bytep>(picture.Row(y)));
  }
  png_write_end(job.png, job.info);
  return true;
}

Bytes EncodeWithLibpng(const ArgbPixels& picture, const PngOptions& options) {
  PngWriteJob job;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (job.png == nullptr) return {};
  job.info = png_create_info_struct(job.png);
  if (job.info == nullptr) return {};
  if (!WriteWithLibpng(job, picture, options)) return {};
  return std::move(job.out);
}

// ---- our filtering, libdeflate in one piece ----

inline std::uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Writes filter type `type` for `row` (previous row `up`, zeros for the first) into
// out[0] (the type byte) and out[1 ...].
void FilterRow(int type, const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
               std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(type);
  std::uint8_t* o = out + 1;
  switch (type) {
    case 0:
      std::memcpy(o, row, n);
      break;
    case 1:
      for (std::size_t i = 0; i < 4 && i < n; ++i) o[i] = row[i];
      for (std::size_t i = 4; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - row[i - 4]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < 4 && i < n; ++i)
        o[i] = static_cast<std::uint8_t>(row[i] - up[i] / 2);
      for (std::size_t i = 4; i < n; ++i) {
        o[i] = static_cast<std::uint8_t>(row[i] - (row[i - 4] + up[i]) / 2);
      }
      break;
    case 4:
      for (std::size_t i = 0; i < 4 && i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      for (std::size_t i = 4; i < n; ++i) {
        o[i] = static_cast<std::uint8_t>(row[i] - Paeth(row[i - 4], up[i], up[i - 4]));
      }
      break;
  }
}

std::uint64_t Cost(const std::uint8_t* filtered, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i)
    sum += static_cast<std::uint8_t>(std::abs(static_cast<std::int8_t>(filtered[i])));
  return sum;
}

void PutChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t length) {
  std::uint8_t header[8] = {
      static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
      static_cast<std::uint8_t>(length >> 8),  static_cast<std::uint8_t>(length),
      static_cast<std::uint8_t>(type[0]),      static_cast<std::uint8_t>(type[1]),
      static_cast<std::uint8_t>(type[2]),      static_cast<std::uint8_t>(type[3])};
  out.insert(out.end(), header, header + 8);
  if (length > 0) out.insert(out.end(), data, data + length);
  std::uint32_t crc = libdeflate_crc32(0, header + 4, 4);
  if (length > 0) crc = libdeflate_crc32(crc, data, length);
  std::uint8_t tail[4] = {static_cast<std::uint8_t>(crc >> 24),
                          static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 8),
                          static_cast<std::uint8_t>(crc)};
  out.insert(out.end(), tail, tail + 4);
}

struct CompressorCache {
  libdeflate_compressor* compressor = nullptr;
  int level = -1;
  ~CompressorCache() {
    if (compressor != nullptr) libdeflate_free_compressor(compressor);
  }
};

Bytes EncodeWithLibdeflate(const ArgbPixels& picture, const PngOptions& options) {
  std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  std::size_t filteredSize = (rowBytes + 1) * picture.height;
  std::vector<std::uint8_t> filtered(filteredSize);
  std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(rowBytes),
                                       std::vector<std::uint8_t>(rowBytes, 0)};
  std::vector<std::uint8_t> trial(options.filter == PngFilter::kAdaptive ? rowBytes + 1 : 0);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = rows[y % 2].data();
    const std::uint8_t* up = rows[(y + 1) % 2].data();
    const std::uint32_t* src = picture.Row(y);
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t p = src[x];
      row[4 * x] = static_cast<std::uint8_t>(p >> 16);
      row[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      row[4 * x + 2] = static_cast<std::uint8_t>(p);
      row[4 * x + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    std::uint8_t* out = filtered.data() + (rowBytes + 1) * y;
    if (options.filter != PngFilter::kAdaptive) {
      FilterRow(static_cast<int>(options.filter), row, up, rowBytes, out);
      continue;
    }
    std::uint64_t best = ~std::uint64_t{0};
    for (int type = 0; type <= 4; ++type) {
      FilterRow(type, row, up, rowBytes, trial.data());
      std::uint64_t cost = Cost(trial.data() + 1, rowBytes);
      if (cost < best) {
        best = cost;
        std::memcpy(out, trial.data(), rowBytes + 1);
      }
    }
  }

  thread_local CompressorCache cache;
  int level = std::clamp(options.level, 0, 12);
  if (cache.compressor == nullptr || cache.level != level) {
    if (cache.compressor != nullptr) libdeflate_free_compressor(cache.compressor);
    cache.compressor = libdeflate_alloc_compressor(level);
    cache.level = level;
    if (cache.compressor == nullptr) return {};
  }
  std::vector<std::uint8_t> compressed(
      libdeflate_zlib_compress_bound(cache.compressor, filteredSize));
  std::size_t length = libdeflate_zlib_compress(cache.compressor, filtered.data(), filteredSize,
                                                compressed.data(), compressed.size());
  if (length == 0) return {};
  filtered = std::vector<std::uint8_t>();

  Bytes out;
  out.reserve(8 + 25 + length + 12 + 12);
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  std::uint32_t w = static_cast<std::uint32_t>(picture.width);
  std::uint32_t h = static_cast<std::uint32_t>(picture.height);
  std::uint8_t ihdr[13] = {static_cast<std::uint8_t>(w >> 24),
                           static_cast<std::uint8_t>(w >> 16),
                           static_cast<std::uint8_t>(w >> 8),
                           static_cast<std::uint8_t>(w),
                           static_cast<std::uint8_t>(h >> 24),
                           static_cast<std::uint8_t>(h >> 16),
                           static_cast<std::uint8_t>(h >> 8),
                           static_cast<std::uint8_t>(h),
                           8,
                           6,
                           0,
                           0,
                           0};
  PutChunk(out, "IHDR", ihdr, sizeof ihdr);
  PutChunk(out, "IDAT", compressed.data(), length);
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

Bytes EncodePng(const ArgbPixels& picture, const PngOptions& options) {
  if (picture.IsEmpty()) return {};
  std::size_t filteredSize = (static_cast<std::size_t>(picture.width) * 4 + 1) * picture.height;
  if (options.backend == PngBackend::kLibdeflate && filteredSize <= kMaxWholePngBytes) {
    return EncodeWithLibdeflate(picture, options);
  }
  PngOptions zlibOptions = options;
  if (options.backend == PngBackend::kLibdeflate) zlibOptions.level = std::min(options.level, 9);
  return EncodeWithLibpng(picture, zlibOptions);
}

}  // namespace tessellon
