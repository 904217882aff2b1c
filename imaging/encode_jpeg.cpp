// The JPEG encoder through libjpeg: quality 75 and the library's default
// sampling (4:2:0), or a quality of the caller's with the sampling it calls for.

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "imaging/picture_codecs.h"

namespace tessellon {

namespace {

// `pub` comes first so the jpeg_error_mgr pointer libjpeg holds can be cast back to the whole
// struct in OnError.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// The job owns everything libjpeg allocates, so the destructor cleans up both after a normal
// finish and after an error jump.
struct JpegWriteJob {
  jpeg_compress_struct info{};
  JpegErrorManager error{};
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::vector<JSAMPLE> row;
  // `created` keeps jpeg_destroy_compress from running on a struct that was never created.
  ~JpegWriteJob() {
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

// Replaces libjpeg's default exit on fatal errors with a jump back to the setjmp in WriteJpeg.
void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
// Warnings and trace messages are silently dropped.
void OnMessage(j_common_ptr) {}

bool WriteJpeg(JpegWriteJob& job, const ArgbPixels& picture, int quality, bool fullChroma) {
  // setjmp returns nonzero when OnError jumps back; the job's destructor then frees what was made.
  if (setjmp(job.error.jump)) return false;
  jpeg_create_compress(&job.info);
  job.created = true;
  // libjpeg allocates and grows the buffer itself; `buffer` and `length` hold the result after
  // jpeg_finish_compress.
  jpeg_mem_dest(&job.info, &job.buffer, &job.length);
  job.info.image_width = static_cast<JDIMENSION>(picture.width);
  job.info.image_height = static_cast<JDIMENSION>(picture.height);
  job.info.input_components = 3;
  job.info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&job.info);
  jpeg_set_quality(&job.info, quality, TRUE);
  // All components sampled 1x1 is 4:4:4, with no chroma subsampling.
  if (fullChroma) {
    for (int c = 0; c < job.info.num_components; ++c) {
      job.info.comp_info[c].h_samp_factor = 1;
      job.info.comp_info[c].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&job.info, TRUE);
  job.row.resize(static_cast<std::size_t>(picture.width) * 3);
  // jpeg_write_scanlines advances next_scanline, one row per call here.
  while (job.info.next_scanline < job.info.image_height) {
    const std::uint32_t* src = picture.Row(static_cast<int>(job.info.next_scanline));
    for (int x = 0; x < picture.width; ++x) {
      // Alpha is dropped by laying the pixel over white; the 0xAARRGGBB word then splits into R,
      // G, B samples.
      std::uint32_t c = FlattenOnWhite(src[x]);
      job.row[3 * x] = static_cast<JSAMPLE>(c >> 16);
      job.row[3 * x + 1] = static_cast<JSAMPLE>(c >> 8);
      job.row[3 * x + 2] = static_cast<JSAMPLE>(c);
    }
    JSAMPROW row = job.row.data();
    jpeg_write_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_compress(&job.info);
  return true;
}

}  // namespace

namespace {

Bytes EncodeJpegWith(const ArgbPixels& picture, int quality, bool fullChroma) {
  // 65500 is libjpeg's largest allowed dimension.
  if (picture.IsEmpty() || picture.width > 65500 || picture.height > 65500) return {};
  JpegWriteJob job;
  job.info.err = jpeg_std_error(&job.error.pub);
  job.error.pub.error_exit = OnError;
  job.error.pub.output_message = OnMessage;
  if (!WriteJpeg(job, picture, quality, fullChroma) || job.buffer == nullptr) return {};
  return Bytes(job.buffer, job.buffer + job.length);
}

}  // namespace

Bytes EncodeJpeg(const ArgbPixels& picture) { return EncodeJpegWith(picture, 75, false); }

Bytes EncodeJpeg(const ArgbPixels& picture, int quality) {
  // Quality is clamped to 1..100: 0 becomes 1, 150 becomes 100.
  quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  return EncodeJpegWith(picture, quality, quality >= kFullChromaJpegQuality);
}

}  // namespace tessellon
