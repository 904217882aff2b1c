// JPEG decoding through libjpeg(-turbo). Errors come back by longjmp into the
// routine that called setjmp, whose frame holds nothing with a destructor.
//
// libjpeg only warns about a file that ends early or whose compressed data is
// garbled, and goes on filling the missing rows with grey. Those warnings count as
// damage here: a cut-short upload must be refused, not published with grey rows.
// Warnings about metadata (an unknown JFIF revision or Adobe transform, a bad ICC
// marker) and about stray bytes between segments, which lose no pixel, are
// ignored. A file with an endless run of progressive scans is stopped.
//
// The size bound, checked when the header is read: every 8 x 8 block of each
// component of the first scan costs at least a few bits in that scan.
// Huffman-coded, a sequential scan spends at least 2 bits a block (a DC code and
// an end-of-block code, each at least 1 bit) and a progressive file's first scan,
// which must be a DC scan, at least 1 bit (its DC code). Arithmetic-coded, a
// block costs at least 2 decisions (sequential) or 1 (progressive DC), and the
// QM coder emits at least one bit every 2^15 decisions (its interval register,
// at least 0x8000 after each shift, loses at least 1 per decision). A file
// shorter than that many bits is damaged.

// jpeglib.h needs size_t and FILE declared before it, and jerror.h, which names
// the library's messages, needs jpeglib.h.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"
#include "imaging/picture_orientation.h"

namespace tessellon {

namespace {

constexpr int kMaxScans = 1000;
constexpr long kMaxLibraryMemory = 1536L << 20;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  DecodeFailure failure = DecodeFailure::kDamaged;  // why the last jump was made
};

struct JpegReadJob {
  jpeg_decompress_struct info{};
  JpegErrorManager error{};
  jpeg_progress_mgr progress{};
  bool created = false;
  int orientation = 1;
  ArgbPixels picture;
  std::vector<JSAMPLE> cmykRow;
  ~JpegReadJob() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// Every library error ends the decoding; most mean damaged data.
[[noreturn]] void OnError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
  switch (error->pub.msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:  // past max_memory_to_use
      error->failure = DecodeFailure::kNoMemory;
      break;
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL:
    case JERR_CCIR601_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
      error->failure = DecodeFailure::kNotAPicture;
      break;
    default:
      error->failure = DecodeFailure::kDamaged;
      break;
  }
  std::longjmp(error->jump, 1);
}
void OnMessage(j_common_ptr) {}

// Message level -1 is a warning; the others are traces, which are dropped.
void OnEmit(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:           // the file ends before its last row
    case JWRN_HIT_MARKER:         // a data segment ends early
    case JWRN_MUST_RESYNC:        // a restart marker is missing
    case JWRN_HUFF_BAD_CODE:      // garbled Huffman-coded data
    case JWRN_ARITH_BAD_CODE:     // garbled arithmetic-coded data
    case JWRN_BOGUS_PROGRESSION:  // a progressive scan out of order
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
  if (d->input_scan_number > kMaxScans) {
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    error->failure = DecodeFailure::kDamaged;
    std::longjmp(error->jump, 1);
  }
}

// True when `size` bytes can hold the first scan of the header just read, by the
// bound at the top of this file.
bool FirstScanFits(const jpeg_decompress_struct& info, std::size_t size) {
  const bool dcScan = info.Ss == 0;
  if (info.progressive_mode && !dcScan) return true;  // refused as bogus progression
  std::uint64_t blocks = 0;
  for (int i = 0; i < info.comps_in_scan; ++i) {
    const jpeg_component_info* component = info.cur_comp_info[i];
    blocks += std::uint64_t{component->width_in_blocks} * component->height_in_blocks;
  }
  const std::uint64_t perBlock = info.progressive_mode ? 1 : 2;
  const std::uint64_t bits =
      info.arith_code ? blocks * perBlock / (std::uint64_t{1} << 15) : blocks * perBlock;
  return std::uint64_t{size} * 8 >= bits;
}

// The orientation of the first Exif block saved while the header was read.
int SavedOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return ExifOrientation(m->data, m->data_length);
    }
  }
  return 1;
}

// Creates the decompressor and reads the header of a picture within the size
// bound and its orientation. Call it below a setjmp on job.error.jump: it owns
// nothing, so a library error may jump past it. On false, job.error.failure
// says why.
bool ReadHeader(JpegReadJob& job, const std::uint8_t* data, std::size_t size) {
  jpeg_create_decompress(&job.info);
  job.created = true;
  job.info.mem->max_memory_to_use = kMaxLibraryMemory;
  job.progress.progress_monitor = OnProgress;
  job.info.progress = &job.progress;
  jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&job.info, JPEG_APP0 + 1, 0xFFFF);
  job.error.failure = DecodeFailure::kDamaged;
  if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!PictureSizeAllowed(job.info.image_width, job.info.image_height)) {
    job.error.failure = DecodeFailure::kTooLarge;
    return false;
  }
  if (!FirstScanFits(job.info, size)) return false;
  job.orientation = SavedOrientation(job.info);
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
    if (cmyk || job.orientation != 1) {
      job.error.failure = DecodeFailure::kNotAPicture;
      return false;
    }
    job.info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&job.info);
    if (job.info.output_components != 3) return false;
    if (!target->start(static_cast<int>(job.info.output_width),
                       static_cast<int>(job.info.output_height))) {
      job.error.failure = DecodeFailure::kNoMemory;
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
  if (!AllocateArgb(job.picture, width, height)) {
    job.error.failure = DecodeFailure::kNoMemory;
    return false;
  }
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
  if (!ApplyOrientation(job.picture, job.orientation)) {
    job.error.failure = DecodeFailure::kNoMemory;
    return false;
  }
  return true;
}

// Decodes every row into one row's memory, the cheapest way that still reads
// all the compressed data.
bool CheckRows(JpegReadJob& job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(job.error.jump)) return false;
  if (!ReadHeader(job, data, size)) return false;
  // The colours DecodeJpeg asks for, so that exactly the files it reads pass;
  // the quicker transform and upsampling read the same compressed data.
  const bool cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
  job.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  job.info.dct_method = JDCT_IFAST;
  job.info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&job.info);
  if (job.info.output_components != 4) return false;
  job.cmykRow.resize(static_cast<std::size_t>(job.info.output_width) *
                     static_cast<std::size_t>(job.info.output_components));
  JSAMPROW row = job.cmykRow.data();
  while (job.info.output_scanline < job.info.output_height) {
    if (jpeg_read_scanlines(&job.info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&job.info);
  return true;
}

// The largest of libjpeg's DCT scalings (1/8, 1/4, 1/2) that still gives at
// least minWidth x minHeight pixels of a width x height picture; 1 for none.
unsigned ReducedScaleDenominator(JDIMENSION width, JDIMENSION height, int minWidth, int minHeight) {
  if (minWidth < 1 || minHeight < 1) return 1;
  for (unsigned denominator : {8u, 4u, 2u}) {
    const std::uint64_t w = (std::uint64_t{width} + denominator - 1) / denominator;
    const std::uint64_t h = (std::uint64_t{height} + denominator - 1) / denominator;
    if (w >= static_cast<std::uint64_t>(minWidth) && h >= static_cast<std::uint64_t>(minHeight)) {
      return denominator;
    }
  }
  return 1;
}

bool OpenRows(JpegReadJob& job, const std::uint8_t* data, std::size_t size, int minWidth,
              int minHeight) {
  if (setjmp(job.error.jump)) return false;
  if (!ReadHeader(job, data, size)) return false;
  if (job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK ||
      job.orientation > 2) {
    job.error.failure = DecodeFailure::kNotAPicture;
    return false;
  }
  job.info.scale_num = 1;
  job.info.scale_denom =
      ReducedScaleDenominator(job.info.image_width, job.info.image_height, minWidth, minHeight);
  job.info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&job.info);
  return job.info.output_components == 4;
}

bool ReadSomeRows(JpegReadJob& job, std::uint32_t* rows, int count) {
  if (setjmp(job.error.jump)) return false;
  for (int i = 0; i < count; ++i) {
    if (job.info.output_scanline >= job.info.output_height) {
      job.error.failure = DecodeFailure::kNotAPicture;  // asked for rows it has not
      return false;
    }
    JSAMPROW row =
        reinterpret_cast<JSAMPROW>(rows + static_cast<std::size_t>(i) * job.info.output_width);
    if (jpeg_read_scanlines(&job.info, &row, 1) != 1) return false;
  }
  // After the last row the rest of the file is read, so that a file cut just
  // before its end is refused here as it is by DecodeJpeg.
  if (job.info.output_scanline == job.info.output_height) jpeg_finish_decompress(&job.info);
  return true;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8;
}

}  // namespace

struct JpegRowReader::Job : JpegReadJob {};

JpegRowReader::JpegRowReader() = default;
JpegRowReader::~JpegRowReader() = default;

bool JpegRowReader::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why,
                         int minWidth, int minHeight) {
  job_.reset();
  width_ = height_ = 0;
  if (!IsJpeg(data, size)) return Fail(why, DecodeFailure::kNotAPicture);
  job_ = std::make_unique<Job>();
  InstallErrorHandlers(*job_);
  if (!OpenRows(*job_, data, size, minWidth, minHeight)) {
    const DecodeFailure failure = job_->error.failure;
    job_.reset();
    return Fail(why, failure);
  }
  mirrored_ = job_->orientation == 2;
  width_ = static_cast<int>(job_->info.output_width);
  height_ = static_cast<int>(job_->info.output_height);
  return true;
}

bool JpegRowReader::ReadRows(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (job_ == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  if (!ReadSomeRows(*job_, rows, count)) {
    const DecodeFailure failure = job_->error.failure;
    job_.reset();
    return Fail(why, failure);
  }
  if (mirrored_) {
    for (int i = 0; i < count; ++i) {
      std::uint32_t* row = rows + static_cast<std::size_t>(i) * width_;
      std::reverse(row, row + width_);
    }
  }
  return true;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  out = ArgbPixels();
  if (!IsJpeg(data, size)) return Fail(why, DecodeFailure::kNotAPicture);
  JpegReadJob job;
  InstallErrorHandlers(job);
  if (!ReadJpeg(job, data, size, nullptr)) return Fail(why, job.error.failure);
  out = std::move(job.picture);
  return true;
}

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                  DecodeFailure* why) {
  if (!IsJpeg(data, size)) return Fail(why, DecodeFailure::kNotAPicture);
  JpegReadJob job;
  InstallErrorHandlers(job);
  if (!ReadHeaderOnly(job, data, size)) return Fail(why, job.error.failure);
  // The size of the start-of-frame marker, which decoding at full scale keeps,
  // as shown.
  const bool swap = SwapsSides(job.orientation);
  width = static_cast<int>(swap ? job.info.image_height : job.info.image_width);
  height = static_cast<int>(swap ? job.info.image_width : job.info.image_height);
  return true;
}

bool DecodeJpegToBgr24(const std::uint8_t* data, std::size_t size, const Bgr24Target& target,
                       DecodeFailure* why) {
  if (!IsJpeg(data, size)) return Fail(why, DecodeFailure::kNotAPicture);
  JpegReadJob job;
  InstallErrorHandlers(job);
  if (!ReadJpeg(job, data, size, &target)) return Fail(why, job.error.failure);
  return true;
}

bool CheckJpegDecodes(const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  if (!IsJpeg(data, size)) return Fail(why, DecodeFailure::kNotAPicture);
  JpegReadJob job;
  InstallErrorHandlers(job);
  if (!CheckRows(job, data, size)) return Fail(why, job.error.failure);
  return true;
}

}  // namespace tessellon
