// JPEG decoding through libjpeg(-turbo). Errors come back by longjmp into the
// routine that called setjmp, whose frame holds nothing with a destructor.
//
// libjpeg only warns about a file that ends early or whose compressed data is
// garbled, and goes on filling the missing rows with grey. Those warnings count as
// damage here: a cut-short upload must be refused, not published with grey rows.
// Warnings about metadata (an unknown JFIF revision or Adobe transform, a bad ICC
// marker) and about stray bytes between segments, which lose no pixel, are
// ignored. A file with an endless run of progressive scans is stopped.

// jpeglib.h needs size_t and FILE declared before it, and jerror.h, which names
// the library's messages, needs jpeglib.h.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

constexpr int kMaxScans = 1000;
constexpr long kMaxLibraryMemory = 1536L << 20;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct JpegReadJob {
  jpeg_decompress_struct info{};
  JpegErrorManager error{};
  jpeg_progress_mgr progress{};
  bool created = false;
  ArgbPixels picture;
  std::vector<JSAMPLE> cmykRow;
  ~JpegReadJob() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
void OnMessage(j_common_ptr) {}

// Message level -1 is a warning; the others are traces, which are dropped.
void OnEmit(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:        // the file ends before its last row
    case JWRN_HIT_MARKER:      // a data segment ends early
    case JWRN_MUST_RESYNC:     // a restart marker is missing
    case JWRN_HUFF_BAD_CODE:   // garbled Huffman-coded data
    case JWRN_ARITH_BAD_CODE:  // garbled arithmetic-coded data
      OnError(info);
    default:
      break;
  }
}

// Routes every library message of `job` to the handlers above.
template <typename Job>
void InstallErrorHandlers(Job& job) {
  job.info.err = jpeg_std_error(&job.error.pub);
  job.error.pub.error_exit = OnError;
  job.error.pub.emit_message = OnEmit;
  job.error.pub.output_message = OnMessage;
}

void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) OnError(info);
}

// Creates the decompressor and reads the header of a picture within the size
// bound. Call it below a setjmp on job.error.jump: it owns nothing, so a library
// error may jump past it.
bool ReadHeader(JpegReadJob& job, const std::uint8_t* data, std::size_t size) {
  jpeg_create_decompress(&job.info);
  job.created = true;
  job.info.mem->max_memory_to_use = kMaxLibraryMemory;
  job.progress.progress_monitor = OnProgress;
  job.info.progress = &job.progress;
  jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!PictureSizeAllowed(job.info.image_width, job.info.image_height)) return false;
  return true;
}

// The header alone, for measuring.
bool ReadHeaderOnly(JpegReadJob& job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(job.error.jump)) return false;
  return ReadHeader(job, data, size);
}

// Decodes into job.picture, or, when `target` is given, straight into its 24-bit
// rows (CMYK files are then refused).
bool ReadJpeg(JpegReadJob& job, const std::uint8_t* data, std::size_t size,
              const Bgr24Target* target) {
  if (setjmp(job.error.jump)) return false;
  if (!ReadHeader(job, data, size)) return false;

  bool cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
  if (target != nullptr) {
    if (cmyk) return false;
    job.info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&job.info);
    if (job.info.output_components != 3) return false;
    if (!target->start(static_cast<int>(job.info.output_width),
                       static_cast<int>(job.info.output_height))) {
      return false;
    }
    while (job.info.output_scanline < job.info.output_height) {
      JSAMPROW row = target->row(static_cast<int>(job.info.output_scanline));
      if (jpeg_read_scanlines(&job.info, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(&job.info);
    return true;
  }
  job.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&job.info);
  int width = static_cast<int>(job.info.output_width);
  int height = static_cast<int>(job.info.output_height);
  if (job.info.output_components != 4) return false;
  if (!AllocateArgb(job.picture, width, height)) return false;
  if (cmyk) job.cmykRow.resize(static_cast<std::size_t>(width) * 4);
  // Adobe writes CMYK inverted (0 is full ink); others write it plain.
  bool inverted = job.info.saw_Adobe_marker;

  while (job.info.output_scanline < job.info.output_height) {
    int y = static_cast<int>(job.info.output_scanline);
    std::uint32_t* row = job.picture.Row(y);
    JSAMPROW target = cmyk ? job.cmykRow.data() : reinterpret_cast<JSAMPROW>(row);
    if (jpeg_read_scanlines(&job.info, &target, 1) != 1) return false;
    if (cmyk) {
      const JSAMPLE* p = job.cmykRow.data();
      for (int x = 0; x < width; ++x, p += 4) {
        std::uint32_t c = p[0], m = p[1], yl = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
        std::uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (yl * k + 127) / 255;
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  }
  jpeg_finish_decompress(&job.info);
  return true;
}

bool OpenRows(JpegReadJob& job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(job.error.jump)) return false;
  if (!ReadHeader(job, data, size)) return false;
  if (job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK) return false;
  job.info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&job.info);
  return job.info.output_components == 4;
}

bool ReadSomeRows(JpegReadJob& job, std::uint32_t* rows, int count) {
  if (setjmp(job.error.jump)) return false;
  for (int i = 0; i < count; ++i) {
    if (job.info.output_scanline >= job.info.output_height) return false;
    JSAMPROW row =
        reinterpret_cast<JSAMPROW>(rows + static_cast<std::size_t>(i) * job.info.output_width);
    if (jpeg_read_scanlines(&job.info, &row, 1) != 1) return false;
  }
  // After the last row the rest of the file is read, so that a file cut just
  // before its end is refused here as it is by DecodeJpeg.
  if (job.info.output_scanline == job.info.output_height) jpeg_finish_decompress(&job.info);
  return true;
}

}  // namespace

struct JpegRowReader::Job : JpegReadJob {};

JpegRowReader::JpegRowReader() = default;
JpegRowReader::~JpegRowReader() = default;

bool JpegRowReader::Open(const std::uint8_t* data, std::size_t size) {
  job_.reset();
  width_ = height_ = 0;
  if (data == nullptr || size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
  job_ = std::make_unique<Job>();
  InstallErrorHandlers(*job_);
  if (!OpenRows(*job_, data, size)) {
    job_.reset();
    return false;
  }
  width_ = static_cast<int>(job_->info.output_width);
  height_ = static_cast<int>(job_->info.output_height);
  return true;
}

bool JpegRowReader::ReadRows(std::uint32_t* rows, int count) {
  if (job_ == nullptr) return false;
  if (!ReadSomeRows(*job_, rows, count)) {
    job_.reset();
    return false;
  }
  return true;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, ArgbPixels& out) {
  out = ArgbPixels();
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
  JpegReadJob job;
  InstallErrorHandlers(job);
  if (!ReadJpeg(job, data, size, nullptr)) return false;
  out = std::move(job.picture);
  return true;
}

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
  JpegReadJob job;
  InstallErrorHandlers(job);
  if (!ReadHeaderOnly(job, data, size)) return false;
  // The size of the start-of-frame marker, which decoding at full scale keeps.
  width = static_cast<int>(job.info.image_width);
  height = static_cast<int>(job.info.image_height);
  return true;
}

bool DecodeJpegToBgr24(const std::uint8_t* data, std::size_t size, const Bgr24Target& target) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
  JpegReadJob job;
  InstallErrorHandlers(job);
  return ReadJpeg(job, data, size, &target);
}

}  // namespace tessellon
