// TIFF decoding through libtiff: the first page. Unsigned RGB and grey samples
// of 8, 12, 16 and 32 bits are read here (SamplePage below), with alpha kept
// straight; any other photometric interpretation libtiff's RGBA reader handles
// goes through that reader. Floating-point and signed samples are refused, by
// the size reader too, so that a page is measured only when it decodes.
// libtiff's messages go to handlers of this file that drop them, and its
// single allocations are bounded.
//
// Damage: a strip or tile that cannot be read or decoded (data past the end of
// the file, compressed data that ends early or is garbled) fails the read, and a
// page whose directory cannot be read is damaged.
//
// The page is read in its stored order, a band of rows at a time (TiffRowReader
// in picture_codecs.h says which), and DecodeTiff turns it upright by its
// Orientation tag (picture_orientation.h); libtiff's RGBA reader is asked for
// the stored order too, so that it flips nothing itself. DecodeTiff and the row
// reader go through the same bands, so their rows are the same.
//
// The size bound, from the directory and the file's size: the strips or tiles
// must fit in the file at their compression's best ratio. Uncompressed: every
// bit of the pixels is stored. PackBits: a 2-byte run gives at most 128 bytes
// (64:1). LZW: at most 4096 bytes per 12-bit code (about 2731:1). Deflate: 1032:1
// (a length-258 match in 2 bits). JPEG: at least 1 bit for each 8 x 8 block of
// one component (512 pixels per byte). CCITT fax codes: at least 1 bit a row.
// Other compressions have no bound here.

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"
#include "imaging/picture_orientation.h"
#include "imaging/tiff_memory_io.h"

namespace tessellon {

namespace {

// A page whose samples are read here rather than by libtiff's RGBA reader:
// unsigned integer RGB or grey samples of 8, 12, 16 or 32 bits, interleaved or
// in planes, in strips or tiles. libtiff's RGBA reader gives alpha
// premultiplied, which would darken translucent colours and lose those of a
// straight (unassociated) alpha; it reduces 16-bit colour samples by rounding
// where libpng and the usual readers of these files keep the high byte; and it
// reads no 12- or 32-bit samples at all.
struct SamplePage {
  int bits = 8;
  int samples = 1;          // per pixel
  int colours = 1;          // 3 for RGB, 1 for grey
  int alpha = -1;           // the alpha sample's index; -1 when there is none
  bool associated = false;  // colours stored premultiplied by alpha
  bool minIsWhite = false;  // grey 0 is white
  bool separate = false;    // one plane per sample
  bool tiled = false;
};

// How a page is read.
enum class PageReader { kNone, kSamples, kLibtiffRgba };

// Chooses how the page is read from its tags alone: kSamples (filling `page`),
// libtiff's RGBA reader for the rest it reads (palette, YCbCr, CMYK, 1- to
// 4-bit grey, ...), or kNone. Floating-point and signed samples are read by
// neither: their range is not fixed, and the usual readers of these files do
// not agree on their colours.
PageReader ChooseReader(TIFF* tiff, SamplePage& page) {
  std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  std::uint16_t format = SAMPLEFORMAT_UINT, extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  // Without the tag libtiff calls the samples past the colours extra ones of no
  // stated kind.
  const bool extraTagged = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 0;
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) return PageReader::kNone;
  // libtiff undoes horizontal differencing of 8-, 16- and 32-bit samples only,
  // and floating-point differencing of floating-point ones only: other pages
  // with a predictor do not decode at all.
  std::uint16_t predictor = PREDICTOR_NONE;
  if (TIFFGetField(tiff, TIFFTAG_PREDICTOR, &predictor) &&
      (predictor == PREDICTOR_FLOATINGPOINT ||
       (predictor == PREDICTOR_HORIZONTAL && bits != 8 && bits != 16 && bits != 32))) {
    return PageReader::kNone;
  }
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return PageReader::kNone;
  const bool rgb = photometric == PHOTOMETRIC_RGB && samples >= 3;
  const bool grey =
      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
      samples >= 1;
  if ((rgb || grey) && (bits == 8 || bits == 12 || bits == 16 || bits == 32)) {
    page = SamplePage();
    page.bits = bits;
    page.samples = samples;
    page.colours = rgb ? 3 : 1;
    page.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    page.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    page.tiled = TIFFIsTiled(tiff) != 0;
    for (int i = 0; i < extraCount && page.colours + i < samples && extra != nullptr; ++i) {
      if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
        page.alpha = page.colours + i;
        page.associated = extra[i] == EXTRASAMPLE_ASSOCALPHA;
        break;
      }
    }
    // A fourth sample of RGB that no tag describes is taken as straight alpha,
    // as the usual readers of these files take it.
    if (!extraTagged && rgb && samples == 4) page.alpha = 3;
    return PageReader::kSamples;
  }
  char message[1024];
  return TIFFRGBAImageOK(tiff, message) ? PageReader::kLibtiffRgba : PageReader::kNone;
}

// Sample `index` of a row of samples of kBits bits each: 12-bit samples are
// packed two to three bytes, high bits first; 16- and 32-bit ones come in the
// machine's order (libtiff swaps them on reading).
template <int kBits>
std::uint32_t SampleAt(const std::uint8_t* row, std::size_t index) {
  if constexpr (kBits == 8) {
    return row[index];
  } else if constexpr (kBits == 12) {
    const std::uint8_t* p = row + index * 3 / 2;
    return index % 2 == 0 ? std::uint32_t{p[0]} << 4 | p[1] >> 4
                          : std::uint32_t{p[0] & 0x0Fu} << 8 | p[1];
  } else if constexpr (kBits == 16) {
    std::uint16_t v;
    std::memcpy(&v, row + index * 2, 2);
    return v;
  } else {
    std::uint32_t v;
    std::memcpy(&v, row + index * 4, 4);
    return v;
  }
}

// The 8-bit value of a sample: its high byte, as libpng reduces 16-bit samples.
template <int kBits>
std::uint32_t High8(std::uint64_t sample) {
  return static_cast<std::uint32_t>(sample >> (kBits - 8));
}

// Where the samples of a block (a strip, a band of rows or a tile) are: one
// buffer of interleaved samples, or one buffer per sample's plane; rows
// `rowBytes` apart in each.
struct SampleBlock {
  const std::uint8_t* planes[4] = {};  // in planes: the colours' planes, then the alpha's
  std::size_t rowBytes = 0;
  int width = 0, height = 0;
};

// Turns the block's samples into straight 8-bit ARGB pixels at `into`, whose
// rows are `outStride` pixels apart. A premultiplied colour is divided by its
// alpha at the samples' full depth (the quotient rounded down, as the usual
// readers of these files do), then reduced; a colour over a zero alpha is
// black.
template <int kBits>
void ConvertBlock(const SamplePage& page, const SampleBlock& block, std::uint32_t* into,
                  std::size_t outStride) {
  constexpr std::uint64_t kMax = (std::uint64_t{1} << kBits) - 1;
  const int colours = page.colours;
  const bool hasAlpha = page.alpha >= 0;
  // Samples interleaved: every sample of a pixel is in plane 0, `samples` apart.
  const std::size_t stride = page.separate ? 1 : static_cast<std::size_t>(page.samples);
  std::size_t offset[4] = {};
  const std::uint8_t* plane[4] = {};
  for (int c = 0; c < colours + hasAlpha; ++c) {
    const int sample = c < colours ? c : page.alpha;
    plane[c] = page.separate ? block.planes[c] : block.planes[0];
    offset[c] = page.separate ? 0 : static_cast<std::size_t>(sample);
  }
  for (int r = 0; r < block.height; ++r) {
    const std::size_t rowAt = static_cast<std::size_t>(r) * block.rowBytes;
    std::uint32_t* out = into + static_cast<std::size_t>(r) * outStride;
    for (int x = 0; x < block.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) * stride;
      std::uint64_t a = kMax;
      if (hasAlpha) a = SampleAt<kBits>(plane[colours] + rowAt, at + offset[colours]);
      std::uint32_t value[3] = {};
      for (int c = 0; c < colours; ++c) {
        std::uint64_t v = SampleAt<kBits>(plane[c] + rowAt, at + offset[c]);
        if (page.associated && a != kMax) v = a == 0 ? 0 : std::min(kMax, v * kMax / a);
        if (page.minIsWhite) v = kMax - v;
        value[c] = High8<kBits>(v);
      }
      if (colours == 1) value[1] = value[2] = value[0];
      out[x] = High8<kBits>(a) << 24 | value[0] << 16 | value[1] << 8 | value[2];
    }
  }
}

void Convert(const SamplePage& page, const SampleBlock& block, std::uint32_t* into,
             std::size_t stride) {
  switch (page.bits) {
    case 8:
      return ConvertBlock<8>(page, block, into, stride);
    case 12:
      return ConvertBlock<12>(page, block, into, stride);
    case 16:
      return ConvertBlock<16>(page, block, into, stride);
    default:
      return ConvertBlock<32>(page, block, into, stride);
  }
}

// Opens the file's first page (libtiff reads its directory, no strip); null when
// the bytes are no TIFF or the directory is broken, with `why` set.
TIFF* OpenFirstPage(const std::uint8_t* data, std::size_t size, TiffMemoryFile& file,
                    DecodeFailure* why) {
  bool littleEndian = data != nullptr && size >= 4 && data[0] == 'I' && data[1] == 'I';
  bool bigEndian = data != nullptr && size >= 4 && data[0] == 'M' && data[1] == 'M';
  if (!littleEndian && !bigEndian) {
    Fail(why, DecodeFailure::kNotAPicture);
    return nullptr;
  }
  file.readData = data;
  file.size = size;
  TIFF* tiff = size < 8 ? nullptr : OpenTiffInMemory(file, "rm");
  if (tiff == nullptr) Fail(why, DecodeFailure::kDamaged);
  return tiff;
}

// Whether `size` bytes can hold the page's pixels (the bound above).
bool PixelsFit(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::size_t size) {
  std::uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t bytes = (pixels * bits * samples + 7) / 8;
  const std::uint64_t have = size;
  switch (compression) {
    case COMPRESSION_NONE:
      return have >= bytes;
    case COMPRESSION_PACKBITS:
      return have * 64 >= bytes;
    case COMPRESSION_LZW:
      return have * (4096 * 8 / 12) >= bytes;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return have * 1032 >= bytes;
    case COMPRESSION_JPEG:
      return have * 512 >= pixels;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return have * 8 >= height;
    default:
      return true;
  }
}

// The first page's stored size from its tags and its orientation; false when a
// tag is missing, the size passes the bound or the file cannot hold it.
bool PageSize(TIFF* tiff, std::size_t size, std::uint32_t& width, std::uint32_t& height,
              int& orientation, DecodeFailure* why) {
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    return Fail(why, DecodeFailure::kDamaged);
  }
  if (!PictureSizeAllowed(width, height)) {
    return Fail(why, width < 1 || height < 1 ? DecodeFailure::kDamaged : DecodeFailure::kTooLarge);
  }
  if (!PixelsFit(tiff, width, height, size)) return Fail(why, DecodeFailure::kDamaged);
  std::uint16_t value = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &value);
  orientation = value >= 1 && value <= 8 ? value : 1;
  return true;
}

}  // namespace

bool ReadTiffSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                  DecodeFailure* why) {
  TiffMemoryFile file;
  TiffHandle tiff(OpenFirstPage(data, size, file, why));
  std::uint32_t w = 0, h = 0;
  int orientation = 1;
  if (tiff.get() == nullptr || !PageSize(tiff.get(), size, w, h, orientation, why)) return false;
  // A page the decoder does not read is not measured either.
  SamplePage page;
  if (ChooseReader(tiff.get(), page) == PageReader::kNone) {
    return Fail(why, DecodeFailure::kNotAPicture);
  }
  const bool swap = SwapsSides(orientation);
  width = static_cast<int>(swap ? h : w);
  height = static_cast<int>(swap ? w : h);
  return true;
}

// The first page being read: how its pixels are read, the bands they come in,
// the buffers of one block's samples, and the band held for rows asked across
// its end.
struct TiffRowReader::Job {
  TiffMemoryFile file;
  TiffHandle tiff;
  SamplePage page;
  PageReader reader = PageReader::kNone;
  int width = 0, height = 0;  // as stored
  int orientation = 1;

  // Bands of `bandHeight` rows (the last one may be shorter), read from the
  // top; `nextBand` is the first row of the band still to decode.
  int bandHeight = 1;
  int nextBand = 0;
  // kSamples: each block `blockWidth` pixels wide, its rows `rowBytes` apart,
  // one buffer per plane read, `planeOf` naming each buffer's plane.
  std::uint32_t blockWidth = 0;
  std::size_t rowBytes = 0;
  std::size_t blockBytes = 0;
  std::uint16_t planeOf[4] = {0, 1, 2, 3};
  std::vector<std::vector<std::uint8_t>> buffers;
  // kLibtiffRgba: libtiff's reader, begun once and pointed at each band.
  TIFFRGBAImage rgba{};
  bool rgbaBegun = false;
  // A band decoded ahead of the rows asked: its rows `bandAt` to `bandRows`
  // are still to be handed out.
  ArgbPixels band;
  int bandRows = 0;
  int bandAt = 0;

  Job() = default;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() {
    if (rgbaBegun) TIFFRGBAImageEnd(&rgba);
  }
};

namespace {

using TiffJob = TiffRowReader::Job;

// How a kSamples page is read in bands: interleaved strips a row at a time, as
// they are stored (libtiff's scanlines, which decode a strip as they go);
// strips in planes a strip of every plane at a time; tiles a row of tiles (of
// every plane) at a time. Allocates the buffers of one block. False with
// `why` for tile or strip sizes that do not hold together or are too large.
bool PrepareSampleBands(TiffJob& job, DecodeFailure* why) {
  TIFF* tiff = job.tiff.get();
  const SamplePage& page = job.page;
  const int planes = page.separate ? page.colours + (page.alpha >= 0) : 1;
  // The plane of each sample read (colours, then alpha) when in planes.
  if (page.separate && page.alpha >= 0) {
    job.planeOf[page.colours] = static_cast<std::uint16_t>(page.alpha);
  }
  std::uint32_t blockWidth = static_cast<std::uint32_t>(job.width), blockHeight = 1;
  tmsize_t rowBytes = 0;
  if (page.tiled) {
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth) ||
        !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight) || blockWidth == 0 ||
        blockHeight == 0) {
      return Fail(why, DecodeFailure::kDamaged);
    }
    rowBytes = TIFFTileRowSize(tiff);
  } else {
    rowBytes = TIFFScanlineSize(tiff);
    if (page.separate) {
      std::uint32_t rowsPerStrip = 0;
      TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      blockHeight =
          std::clamp<std::uint32_t>(rowsPerStrip, 1, static_cast<std::uint32_t>(job.height));
    }
  }
  const std::uint64_t samplesPerRow =
      std::uint64_t{blockWidth} * (page.separate ? 1 : static_cast<std::uint64_t>(page.samples));
  if (rowBytes <= 0 || static_cast<std::uint64_t>(rowBytes) < (samplesPerRow * page.bits + 7) / 8) {
    return Fail(why, DecodeFailure::kDamaged);
  }
  // A block (a tile may reach far past the page) is held to libtiff's own bound.
  const std::uint64_t blockBytes = static_cast<std::uint64_t>(rowBytes) * blockHeight;
  if (blockBytes > static_cast<std::uint64_t>(kMaxTiffAllocation)) {
    return Fail(why, DecodeFailure::kNoMemory);
  }
  try {
    job.buffers.resize(static_cast<std::size_t>(planes));
    for (auto& buffer : job.buffers) buffer.resize(static_cast<std::size_t>(blockBytes));
  } catch (...) {
    return Fail(why, DecodeFailure::kNoMemory);
  }
  job.blockWidth = blockWidth;
  job.rowBytes = static_cast<std::size_t>(rowBytes);
  job.blockBytes = static_cast<std::size_t>(blockBytes);
  // A tile's rows go on past the page; a band ends with the page.
  job.bandHeight = static_cast<int>(
      std::min<std::uint32_t>(blockHeight, static_cast<std::uint32_t>(job.height)));
  return true;
}

// A page libtiff's RGBA reader reads goes a strip (or a row of tiles) at a
// time, the reader asked for the page's stored order so that it flips nothing
// itself; going by whole strips, it reads each strip exactly as it would for
// the whole page.
bool PrepareRgbaBands(TiffJob& job, DecodeFailure* why) {
  TIFF* tiff = job.tiff.get();
  char message[1024];
  if (!TIFFRGBAImageBegin(&job.rgba, tiff, 1, message)) return Fail(why, DecodeFailure::kDamaged);
  job.rgbaBegun = true;
  job.rgba.req_orientation = static_cast<std::uint16_t>(job.orientation);
  std::uint32_t rows = 0;
  if (TIFFIsTiled(tiff)) {
    if (!TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows)) rows = 0;
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
  }
  job.bandHeight =
      static_cast<int>(std::clamp<std::uint32_t>(rows, 1, static_cast<std::uint32_t>(job.height)));
  return true;
}

// Opens the first page of `data` for reading in bands (in its stored order);
// false with `why` for what DecodeTiff refuses before reading a pixel.
bool OpenPage(TiffJob& job, const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  job.tiff.reset(OpenFirstPage(data, size, job.file, why));
  std::uint32_t width = 0, height = 0;
  if (job.tiff.get() == nullptr ||
      !PageSize(job.tiff.get(), size, width, height, job.orientation, why)) {
    return false;
  }
  job.width = static_cast<int>(width);
  job.height = static_cast<int>(height);
  job.reader = ChooseReader(job.tiff.get(), job.page);
  switch (job.reader) {
    case PageReader::kSamples:
      return PrepareSampleBands(job, why);
    case PageReader::kLibtiffRgba:
      return PrepareRgbaBands(job, why);
    case PageReader::kNone:
      break;
  }
  return Fail(why, DecodeFailure::kNotAPicture);
}

// Decodes the next band into `out` (its rows `job.width` pixels apart). False
// when a strip or tile does not read or decode, with `why`.
bool DecodeBand(TiffJob& job, std::uint32_t* out, DecodeFailure* why) {
  TIFF* tiff = job.tiff.get();
  const auto y = static_cast<std::uint32_t>(job.nextBand);
  const int rows = std::min(job.bandHeight, job.height - job.nextBand);
  const auto width = static_cast<std::size_t>(job.width);
  if (job.reader == PageReader::kLibtiffRgba) {
    job.rgba.row_offset = static_cast<int>(y);
    job.rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&job.rgba, out, static_cast<std::uint32_t>(job.width),
                          static_cast<std::uint32_t>(rows))) {
      return Fail(why, DecodeFailure::kDamaged);
    }
    // libtiff packs red in the low byte; ours has blue there.
    const std::size_t count = width * static_cast<std::size_t>(rows);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t p = out[i];
      out[i] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
    }
    job.nextBand += rows;
    return true;
  }
  const SamplePage& page = job.page;
  SampleBlock block;
  block.rowBytes = job.rowBytes;
  block.height = rows;
  for (std::size_t p = 0; p < job.buffers.size(); ++p) block.planes[p] = job.buffers[p].data();
  for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(job.width); x += job.blockWidth) {
    block.width = static_cast<int>(
        std::min<std::uint32_t>(job.blockWidth, static_cast<std::uint32_t>(job.width) - x));
    for (std::size_t p = 0; p < job.buffers.size(); ++p) {
      void* into = job.buffers[p].data();
      const std::uint16_t plane = job.planeOf[p];
      const tmsize_t wanted = static_cast<tmsize_t>(block.rowBytes) * block.height;
      tmsize_t got = -1;
      if (page.tiled) {
        // A tile is whole, past the page's edge too.
        got = TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, plane), into,
                                  static_cast<tmsize_t>(job.blockBytes));
      } else if (page.separate) {
        got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, plane), into, wanted);
      } else {
        got = TIFFReadScanline(tiff, into, y, 0) < 0 ? -1 : wanted;
      }
      if (got < wanted) return Fail(why, DecodeFailure::kDamaged);
    }
    Convert(page, block, out + x, width);
  }
  job.nextBand += rows;
  return true;
}

// The next `count` rows of the page as stored into `rows`: first what is left
// of the band held, then whole bands straight into `rows`, and the band the
// last rows end inside decoded into the one held. False past the last row
// (kNotAPicture) or when a band does not decode.
bool ReadStoredRows(TiffJob& job, std::uint32_t* rows, int count, DecodeFailure* why) {
  const auto width = static_cast<std::size_t>(job.width);
  while (count > 0) {
    if (job.bandAt < job.bandRows) {
      const int n = std::min(count, job.bandRows - job.bandAt);
      std::memcpy(rows, job.band.Row(job.bandAt), width * static_cast<std::size_t>(n) * 4);
      job.bandAt += n;
      rows += width * static_cast<std::size_t>(n);
      count -= n;
      continue;
    }
    const int next = std::min(job.bandHeight, job.height - job.nextBand);
    if (next <= 0) return Fail(why, DecodeFailure::kNotAPicture);
    if (count >= next) {
      if (!DecodeBand(job, rows, why)) return false;
      rows += width * static_cast<std::size_t>(next);
      count -= next;
      continue;
    }
    if (job.band.IsEmpty() && !AllocateArgb(job.band, job.width, job.bandHeight)) {
      return Fail(why, DecodeFailure::kNoMemory);
    }
    if (!DecodeBand(job, job.band.pixels.get(), why)) return false;
    job.bandRows = next;
    job.bandAt = 0;
  }
  return true;
}

}  // namespace

TiffRowReader::TiffRowReader() = default;
TiffRowReader::~TiffRowReader() = default;

bool TiffRowReader::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  job_.reset();
  width_ = height_ = 0;
  auto job = std::make_unique<Job>();
  if (!OpenPage(*job, data, size, why)) return false;
  if (job->orientation > 2) return Fail(why, DecodeFailure::kNotAPicture);
  width_ = job->width;
  height_ = job->height;
  rowsLeft_ = height_;
  job_ = std::move(job);
  return true;
}

bool TiffRowReader::ReadRows(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (job_ == nullptr || count < 0 || count > rowsLeft_) {
    return Fail(why, DecodeFailure::kNotAPicture);
  }
  if (!ReadStoredRows(*job_, rows, count, why)) {
    job_.reset();
    return false;
  }
  rowsLeft_ -= count;
  if (job_->orientation == 2) {
    for (int i = 0; i < count; ++i) {
      std::uint32_t* row = rows + static_cast<std::size_t>(i) * width_;
      std::reverse(row, row + width_);
    }
  }
  return true;
}

bool DecodeTiff(const std::uint8_t* data, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  out = ArgbPixels();
  TiffJob job;
  if (!OpenPage(job, data, size, why)) return false;
  ArgbPixels picture;
  if (!AllocateArgb(picture, job.width, job.height)) return Fail(why, DecodeFailure::kNoMemory);
  if (!ReadStoredRows(job, picture.pixels.get(), job.height, why)) return false;
  if (!ApplyOrientation(picture, job.orientation)) return Fail(why, DecodeFailure::kNoMemory);
  out = std::move(picture);
  return true;
}

}  // namespace tessellon
