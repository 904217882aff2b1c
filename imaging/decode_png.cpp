// PNG decoding through libpng. libpng reports errors by longjmp, so the routine
// that calls setjmp keeps no object with a destructor of its own: everything that
// must be released lives in PngReadJob, owned by the caller.
//
// Damage: libpng's errors (a bad CRC on a critical chunk, data that ends inside
// a chunk, too little image data, garbled deflate data) and any warning it gives
// while the pixels are read (a bad Adler-32 of the image data, for one) count as
// damage. Warnings about ancillary chunks before the pixels lose no pixel.
//
// The size bound: deflate's best is a length-258 match coded in 2 bits (a 1-bit
// length code and a 1-bit distance code), so each byte of IDAT data yields at
// most 258 * 8 / 2 = 1032 bytes of filtered rows. A file whose IDAT chunks
// together hold less than (filtered row bytes) / 1032 is damaged; this is read
// from the chunk lengths alone, before any allocation.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

struct PngReadJob {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool headerOnly = false;  // stop after the header's size, reading no pixel
  bool readingPixels = false;
  bool warnedOnPixels = false;
  DecodeFailure failure = DecodeFailure::kDamaged;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  ArgbPixels picture;
  std::vector<png_bytep> rows;
  ~PngReadJob() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
  if (count > job->size - job->position) png_error(png, "truncated");
  std::memcpy(out, job->data + job->position, count);
  job->position += count;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp png, png_const_charp) {
  auto* job = static_cast<PngReadJob*>(png_get_error_ptr(png));
  if (job->readingPixels) job->warnedOnPixels = true;
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The bytes the IDAT chunks of `data` hold together, from the chunk lengths.
std::uint64_t ImageDataBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t total = 0;
  std::size_t at = 8;
  while (size - at >= 8) {
    const std::uint32_t length = ReadBigEndian32(data + at);
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) total += length;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
    if (length > size - at - 8) break;
    at += std::size_t{12} + length;
    if (at > size) break;
  }
  return total;
}

// True when the IDAT data can hold the filtered rows the header declares, by
// deflate's best ratio (above).
bool ImageDataFits(const PngReadJob& job, png_uint_32 width, png_uint_32 height) {
  const int channels = png_get_channels(job.png, job.info);
  const int depth = png_get_bit_depth(job.png, job.info);
  // An interlaced file's passes hold at least as many bytes as the plain rows.
  const std::uint64_t rowBytes = (std::uint64_t{width} * channels * depth + 7) / 8 + 1;
  return ImageDataBytes(job.data, job.size) * 1032 >= rowBytes * height;
}

// Reads the header and, unless the job is header-only, sets up the transforms
// to 32-bit BGRA rows (job.width, job.height). Call it below a setjmp on
// job.png: it owns nothing, so a libpng error may jump past it.
bool ReadHeaderAndSetUp(PngReadJob& job) {
  png_set_read_fn(job.png, &job, ReadFromMemory);
  // libpng's own side limit is left to the bound of picture_limits.h, so that a
  // picture too large is told from a broken one.
  png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_cache_max(job.png, 256);
  png_set_chunk_malloc_max(job.png, 16u << 20);
  png_read_info(job.png, job.info);

  png_uint_32 width = png_get_image_width(job.png, job.info);
  png_uint_32 height = png_get_image_height(job.png, job.info);
  if (!PictureSizeAllowed(width, height)) {
    job.failure = DecodeFailure::kTooLarge;
    return false;
  }
  if (!ImageDataFits(job, width, height)) return false;
  job.width = width;
  job.height = height;
  if (job.headerOnly) return true;

  int colorType = png_get_color_type(job.png, job.info);
  png_set_expand(job.png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  png_set_strip_16(job.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(job.png);
  }
  png_set_bgr(job.png);
  png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  return png_get_rowbytes(job.png, job.info) == static_cast<png_size_t>(width) * 4;
}

// Returns true when the picture was read into job.picture (or, for a header-only
// job, its size into job.width and job.height). Only trivially destructible locals
// here, because libpng may longjmp back into this frame.
bool ReadPng(PngReadJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  if (!ReadHeaderAndSetUp(job)) return false;
  if (job.headerOnly) return true;
  if (!AllocateArgb(job.picture, job.width, job.height)) {
    job.failure = DecodeFailure::kNoMemory;
    return false;
  }
  job.rows.resize(job.height);
  for (png_uint_32 y = 0; y < job.height; ++y) {
    job.rows[y] = reinterpret_cast<png_bytep>(job.picture.Row(static_cast<int>(y)));
  }
  job.readingPixels = true;
  png_read_image(job.png, job.rows.data());
  return !job.warnedOnPixels;
}

// Prepares reading row by row; an interlaced file, whose rows come in passes
// over the whole picture, is refused (kNotAPicture) for DecodePng to read.
bool OpenRows(PngReadJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  if (!ReadHeaderAndSetUp(job)) return false;
  if (png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE) {
    job.failure = DecodeFailure::kNotAPicture;
    return false;
  }
  job.readingPixels = true;
  return true;
}

// The next `count` rows, read as png_read_image reads them, so that damage is
// found the same way (the last row also reads the end of the image data).
bool ReadSomeRows(PngReadJob& job, std::uint32_t* rows, int count) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  for (int i = 0; i < count; ++i) {
    png_read_row(job.png,
                 reinterpret_cast<png_bytep>(rows + static_cast<std::size_t>(i) * job.width),
                 nullptr);
  }
  return !job.warnedOnPixels;
}

// Prepares libpng for reading `data`; false when it cannot.
bool StartJob(PngReadJob& job, const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    job.failure = DecodeFailure::kNotAPicture;
    return false;
  }
  job.data = data;
  job.size = size;
  job.failure = DecodeFailure::kNoMemory;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (job.png == nullptr) return false;
  job.info = png_create_info_struct(job.png);
  if (job.info == nullptr) return false;
  job.failure = DecodeFailure::kDamaged;
  return true;
}

}  // namespace

struct PngRowReader::Job : PngReadJob {};

PngRowReader::PngRowReader() = default;
PngRowReader::~PngRowReader() = default;

bool PngRowReader::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  job_.reset();
  width_ = height_ = 0;
  auto job = std::make_unique<Job>();
  if (!StartJob(*job, data, size) || !OpenRows(*job)) return Fail(why, job->failure);
  width_ = static_cast<int>(job->width);
  height_ = static_cast<int>(job->height);
  rowsLeft_ = height_;
  job_ = std::move(job);
  return true;
}

bool PngRowReader::ReadRows(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (job_ == nullptr || count < 0 || count > rowsLeft_) {
    return Fail(why, DecodeFailure::kNotAPicture);
  }
  if (!ReadSomeRows(*job_, rows, count)) {
    const DecodeFailure failure = job_->failure;
    job_.reset();
    return Fail(why, failure);
  }
  rowsLeft_ -= count;
  return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  out = ArgbPixels();
  PngReadJob job;
  if (!StartJob(job, data, size)) return Fail(why, job.failure);
  if (!ReadPng(job)) {
    job.picture = ArgbPixels();
    return Fail(why, job.failure);
  }
  out = std::move(job.picture);
  return true;
}

bool ReadPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 DecodeFailure* why) {
  PngReadJob job;
  job.headerOnly = true;
  if (!StartJob(job, data, size) || !ReadPng(job)) return Fail(why, job.failure);
  width = static_cast<int>(job.width);
  height = static_cast<int>(job.height);
  return true;
}

}  // namespace tessellon
