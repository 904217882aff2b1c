// PNG decoding through libpng. libpng reports errors by longjmp, so the routine
// that calls setjmp keeps no object with a destructor of its own: everything that
// must be released lives in PngReadJob, owned by the caller.

#include <png.h>

#include <csetjmp>
#include <cstring>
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
void OnWarning(png_structp, png_const_charp) {}

// Returns true when the picture was read into job.picture (or, for a header-only
// job, its size into job.width and job.height). Only trivially destructible locals
// here, because libpng may longjmp back into this frame.
bool ReadPng(PngReadJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_read_fn(job.png, &job, ReadFromMemory);
  png_set_user_limits(job.png, 1u << 24, 1u << 24);
  png_set_chunk_cache_max(job.png, 256);
  png_set_chunk_malloc_max(job.png, 16u << 20);
  png_read_info(job.png, job.info);

  png_uint_32 width = png_get_image_width(job.png, job.info);
  png_uint_32 height = png_get_image_height(job.png, job.info);
  if (!PictureSizeAllowed(width, height)) return false;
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
  if (png_get_rowbytes(job.png, job.info) != static_cast<png_size_t>(width) * 4) return false;

  if (!AllocateArgb(job.picture, width, height)) return false;
  job.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    job.rows[y] = reinterpret_cast<png_bytep>(job.picture.Row(static_cast<int>(y)));
  }
  png_read_image(job.png, job.rows.data());
  return true;
}

// Prepares libpng for reading `data`; false when it cannot.
bool StartJob(PngReadJob& job, const std::uint8_t* data, std::size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  job.data = data;
  job.size = size;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (job.png == nullptr) return false;
  job.info = png_create_info_struct(job.png);
  return job.info != nullptr;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, ArgbPixels& out) {
  out = ArgbPixels();
  PngReadJob job;
  if (!StartJob(job, data, size) || !ReadPng(job)) return false;
  out = std::move(job.picture);
  return true;
}

bool ReadPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  PngReadJob job;
  job.headerOnly = true;
  if (!StartJob(job, data, size) || !ReadPng(job)) return false;
  width = static_cast<int>(job.width);
  height = static_cast<int>(job.height);
  return true;
}

}  // namespace tessellon
