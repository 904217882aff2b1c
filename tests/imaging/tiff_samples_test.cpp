// TIFF pages of every sample depth the decoder reads (8, 12, 16 and 32 bits),
// with and without alpha, interleaved or in planes, in strips or tiles: the
// colours they decode to, and that measuring, slicing and resizing take or
// refuse each page alike. The files are written here through libtiff.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"
#include "imaging/tiff_memory_io.h"
#include "platform/temporary_folder.h"
#include "tests/support/cli_runner.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

// The samples of one pixel at the page's depth: red, green, blue (grey: the
// first), then alpha.
using Samples = std::array<std::uint64_t, 4>;

struct TiffLayout {
  int bits = 16;
  int colours = 3;  // 3: RGB; 1: grey
  // The ExtraSamples value of the one sample after the colours; -1: no such
  // sample; -2: a sample no ExtraSamples tag describes.
  int extra = -1;
  bool minIsWhite = false;
  bool planes = false;  // one plane per sample
  bool tiles = false;   // 16 x 16 tiles, else strips of 4 rows
  int sampleFormat = SAMPLEFORMAT_UINT;
  int compression = COMPRESSION_NONE;
  int predictor = 0;  // written when not 0
};

// Writes `value` as sample `index` of `row` at `bits` bits: 12-bit samples
// packed high bits first, 16- and 32-bit ones in the machine's order, as libtiff
// takes them to write.
void PutSample(std::uint8_t* row, std::size_t index, int bits, std::uint64_t value) {
  if (bits == 8) {
    row[index] = static_cast<std::uint8_t>(value);
  } else if (bits == 16) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(row + index * 2, &v, 2);
  } else if (bits == 32) {
    const auto v = static_cast<std::uint32_t>(value);
    std::memcpy(row + index * 4, &v, 4);
  } else {
    for (int b = 0; b < bits; ++b) {
      const std::size_t bit = index * static_cast<std::size_t>(bits) + static_cast<std::size_t>(b);
      if (value >> (bits - 1 - b) & 1) row[bit / 8] |= static_cast<std::uint8_t>(0x80 >> bit % 8);
    }
  }
}

// A TIFF of width x height pixels laid out as `layout` says, pixel (x, y) having
// the samples pixel(x, y).
Bytes SampleTiff(const TiffLayout& layout, int width, int height,
                 const std::function<Samples(int, int)>& pixel) {
  TiffMemoryFile file;
  TiffHandle tiff(OpenTiffInMemory(file, "w"));
  if (tiff == nullptr) return Bytes();
  TIFF* t = tiff.get();
  const int samples = layout.colours + (layout.extra == -1 ? 0 : 1);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               layout.colours == 3 ? PHOTOMETRIC_RGB
               : layout.minIsWhite ? PHOTOMETRIC_MINISWHITE
                                   : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG,
               layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, layout.compression);
  if (layout.predictor != 0) TIFFSetField(t, TIFFTAG_PREDICTOR, layout.predictor);
  if (layout.extra >= 0) {
    const auto extra = static_cast<std::uint16_t>(layout.extra);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const int planes = layout.planes ? samples : 1;
  const int perPixel = layout.planes ? 1 : samples;
  // The value of sample s (colours, then alpha) of pixel (x, y).
  auto sample = [&](int x, int y, int s) { return pixel(x, y)[s < layout.colours ? s : 3]; };
  const int blockWidth = layout.tiles ? 16 : width;
  const int blockHeight = layout.tiles ? 16 : 1;
  if (layout.tiles) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
  }
  const std::size_t rowBytes =
      (static_cast<std::size_t>(blockWidth) * perPixel * static_cast<std::size_t>(layout.bits) +
       7) /
      8;
  std::vector<std::uint8_t> block(rowBytes * blockHeight);
  for (int p = 0; p < planes; ++p) {
    for (int by = 0; by < height; by += blockHeight) {
      for (int bx = 0; bx < width; bx += blockWidth) {
        std::fill(block.begin(), block.end(), 0);
        for (int y = 0; y < blockHeight && by + y < height; ++y) {
          for (int x = 0; x < blockWidth && bx + x < width; ++x) {
            for (int s = 0; s < perPixel; ++s) {
              PutSample(block.data() + y * rowBytes, static_cast<std::size_t>(x * perPixel + s),
                        layout.bits, sample(bx + x, by + y, layout.planes ? p : s));
            }
          }
        }
        const auto plane = static_cast<std::uint16_t>(p);
        const bool written =
            layout.tiles
                ? TIFFWriteTile(t, block.data(), static_cast<std::uint32_t>(bx),
                                static_cast<std::uint32_t>(by), 0, plane) >= 0
                : TIFFWriteScanline(t, block.data(), static_cast<std::uint32_t>(by), plane) >= 0;
        if (!written) return Bytes();
      }
    }
  }
  tiff.reset();  // writes the directory
  return file.written;
}

// `tiff` (little-endian, as written on this machine) with the value of `tag`, a
// SHORT or LONG in its first directory, replaced by `value`: for what libtiff
// refuses to write.
Bytes WithTag(Bytes tiff, std::uint16_t tag, std::uint32_t value) {
  auto at16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(tiff[at] | tiff[at + 1] << 8);
  };
  auto at32 = [&](std::size_t at) { return at16(at) | at16(at + 2) << 16; };
  EXPECT_EQ(tiff[0], 'I');
  const std::size_t directory = at32(4);
  for (std::uint32_t i = 0; i < at16(directory); ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (at16(entry) != tag) continue;
    const int bytes = at16(entry + 2) == TIFF_SHORT ? 2 : 4;
    for (int b = 0; b < bytes; ++b) tiff[entry + 8 + b] = static_cast<std::uint8_t>(value >> 8 * b);
    return tiff;
  }
  ADD_FAILURE() << "no tag " << tag;
  return tiff;
}

ArgbPixels Decoded(const Bytes& tiff) {
  ArgbPixels pixels;
  DecodeFailure why = DecodeFailure::kNone;
  EXPECT_TRUE(DecodePicture(tiff.data(), tiff.size(), pixels, &why)) << static_cast<int>(why);
  return pixels;
}

// 16-bit samples with alpha, and what they show as straight 8-bit ARGB: with
// the colours premultiplied by the alpha (associated) and as they are stored.
struct AlphaPixel {
  Samples samples;
  std::uint32_t associated;
  std::uint32_t straight;
};
const AlphaPixel kAlphaPixels[] = {
    {{0x1234, 0xABCD, 0xFFFF, 0xFFFF}, 0xFF12ABFF, 0xFF12ABFF},
    // Half covered: the colour is twice what is stored.
    {{0x4000, 0x2000, 0x8000, 0x8000}, 0x807F3FFF, 0x80402080},
    // Nearly transparent: every colour sample is below 256, so reducing to
    // 8 bits first would leave nothing to divide.
    {{0x0080, 0x0040, 0x00C0, 0x0100}, 0x017F3FBF, 0x01000000},
    // A colour above its alpha is as full as a colour can be.
    {{0x9000, 0x0000, 0x0000, 0x8000}, 0x80FF0000, 0x80900000},
    {{0x1234, 0x5678, 0x9ABC, 0x0000}, 0x00000000, 0x0012569A},
};
constexpr int kAlphaPixelCount = sizeof kAlphaPixels / sizeof kAlphaPixels[0];

// Wide and high enough for partial tiles and a partial last strip.
constexpr int kWidth = 20, kHeight = 18;
const AlphaPixel& AlphaPixelAt(int x, int y) {
  return kAlphaPixels[(x + 2 * y) % kAlphaPixelCount];
}

std::uint32_t Grey(std::uint32_t argb) {
  const std::uint32_t red = argb >> 16 & 0xFF;
  return (argb & 0xFF000000u) | red << 16 | red << 8 | red;
}

TEST(TiffSamples, AlphaIsStraightenedAtTheSamplesFullDepthInEveryLayout) {
  for (const int colours : {3, 1}) {
    for (const int extra : {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA}) {
      for (const bool planes : {false, true}) {
        for (const bool tiles : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "colours " << colours << ", extra " << extra
                                            << ", planes " << planes << ", tiles " << tiles);
          TiffLayout layout;
          layout.colours = colours;
          layout.extra = extra;
          layout.planes = planes;
          layout.tiles = tiles;
          layout.compression = COMPRESSION_ADOBE_DEFLATE;
          const Bytes tiff = SampleTiff(layout, kWidth, kHeight,
                                        [](int x, int y) { return AlphaPixelAt(x, y).samples; });
          const ArgbPixels pixels = Decoded(tiff);
          ASSERT_EQ(pixels.width, kWidth);
          ASSERT_EQ(pixels.height, kHeight);
          for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
              const AlphaPixel& p = AlphaPixelAt(x, y);
              std::uint32_t expected = extra == EXTRASAMPLE_ASSOCALPHA ? p.associated : p.straight;
              if (colours == 1) expected = Grey(expected);
              ASSERT_EQ(pixels.Row(y)[x], expected) << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

// Every depth keeps the high eight bits of a sample, as the PNG decoder
// keeps those of 16-bit samples; grey that counts from white is turned round.
TEST(TiffSamples, EveryDepthKeepsItsHighBits) {
  struct Case {
    TiffLayout layout;
    Samples even, odd;  // the pixels with x + y even, and odd
    std::uint32_t evenShown, oddShown;
  } cases[] = {
      {{.bits = 8, .colours = 1}, {0xA7}, {0x01}, 0xFFA7A7A7, 0xFF010101},
      {{.bits = 12, .colours = 1}, {0xABC}, {0x00F}, 0xFFABABAB, 0xFF000000},
      {{.bits = 12, .colours = 1, .minIsWhite = true}, {0xABC}, {0xFFF}, 0xFF545454, 0xFF000000},
      {{.bits = 16, .colours = 1}, {0xABCD}, {0x00FF}, 0xFFABABAB, 0xFF000000},
      {{.bits = 16, .colours = 1, .minIsWhite = true}, {0xABCD}, {0}, 0xFF545454, 0xFFFFFFFF},
      {{.bits = 32, .colours = 1}, {0xABCDEF12}, {0x00FFFFFF}, 0xFFABABAB, 0xFF000000},
      {{.bits = 12, .colours = 3, .planes = true},
       {0x123, 0x456, 0x789},
       {0xFED, 0xCBA, 0x987},
       0xFF124578,
       0xFFFECB98},
      // Not rounded: 0x12FF would round to 0x13.
      {{.bits = 16, .colours = 3},
       {0x12FF, 0x7F80, 0xFFFF},
       {0, 0x0100, 0x8000},
       0xFF127FFF,
       0xFF000180},
      {{.bits = 32, .colours = 3, .tiles = true},
       {0x12FFFFFF, 0x80000000, 0xFFFFFFFF},
       {1, 2, 3},
       0xFF1280FF,
       0xFF000000},
      // A fourth sample no tag describes is straight alpha.
      {{.bits = 8, .colours = 3, .extra = -2},
       {10, 20, 30, 128},
       {1, 2, 3, 0},
       0x800A141E,
       0x00010203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.layout.bits << " bits, " << c.layout.colours
                                      << " colours, from white " << c.layout.minIsWhite);
    // Three pixels a row: 12-bit rows end inside a byte.
    const Bytes tiff =
        SampleTiff(c.layout, 3, 5, [&](int x, int y) { return (x + y) % 2 == 0 ? c.even : c.odd; });
    const ArgbPixels pixels = Decoded(tiff);
    ASSERT_EQ(pixels.width, 3);
    ASSERT_EQ(pixels.height, 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 3; ++x) {
        ASSERT_EQ(pixels.Row(y)[x], (x + y) % 2 == 0 ? c.evenShown : c.oddShown) << x << ", " << y;
      }
    }
  }
}

// Measuring, slicing and resizing, in the library and on the command line,
// take a page alike or refuse it alike: floating-point and signed samples have
// no fixed range and are refused as no picture; a garbled strip is damage.
TEST(TiffSamples, MeasureSliceAndResizeAgreeOnEveryPage) {
  auto grey = [](int bits, int format = SAMPLEFORMAT_UINT) {
    TiffLayout layout;
    layout.bits = bits;
    layout.colours = 1;
    layout.sampleFormat = format;
    return layout;
  };
  // A float sample of 0.5 and a signed one of 100 have the same bits as these.
  const auto half = [] {
    const float v = 0.5f;
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Samples{bits};
  }();
  Bytes garbled =
      SampleTiff({.extra = EXTRASAMPLE_ASSOCALPHA, .compression = COMPRESSION_ADOBE_DEFLATE},
                 kWidth, kHeight, [](int x, int y) { return AlphaPixelAt(x, y).samples; });
  // The first strip follows the 8-byte header: its zlib header is garbled.
  std::fill(garbled.begin() + 8, garbled.begin() + 16, 0xFF);
  // libtiff undoes no horizontal differencing of 12-bit samples.
  TiffLayout differenced = grey(12);
  differenced.compression = COMPRESSION_LZW;
  differenced.predictor = PREDICTOR_NONE;
  const Bytes grey12 = SampleTiff(differenced, 40, 30, [](int, int) { return Samples{0x800}; });
  struct Case {
    const char* name;
    Bytes tiff;
    DecodeFailure why;  // kNone: the page is taken
  } cases[] = {
      {"lzw12.tif", grey12, DecodeFailure::kNone},
      {"differenced12.tif", WithTag(grey12, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL),
       DecodeFailure::kNotAPicture},
      {"grey12.tif", SampleTiff(grey(12), 40, 30, [](int, int) { return Samples{0x800}; }),
       DecodeFailure::kNone},
      {"grey16.tif", SampleTiff(grey(16), 40, 30, [](int, int) { return Samples{0x8000}; }),
       DecodeFailure::kNone},
      {"grey32.tif", SampleTiff(grey(32), 40, 30, [](int, int) { return Samples{0x80000000}; }),
       DecodeFailure::kNone},
      {"float.tif",
       SampleTiff(grey(32, SAMPLEFORMAT_IEEEFP), 40, 30, [&](int, int) { return half; }),
       DecodeFailure::kNotAPicture},
      {"signed.tif",
       SampleTiff(grey(16, SAMPLEFORMAT_INT), 40, 30, [](int, int) { return Samples{100}; }),
       DecodeFailure::kNotAPicture},
      {"garbled.tif", garbled, DecodeFailure::kDamaged},
  };
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder.path() / "none.ini") << "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.tiff.empty());
    const bool taken = c.why == DecodeFailure::kNone;
    const PictureSize size = MeasurePicture(c.tiff);
    // A garbled strip is found by decoding it; the header alone is whole.
    if (c.why == DecodeFailure::kDamaged) {
      EXPECT_EQ(size.width, kWidth);
    } else {
      EXPECT_EQ(size.width, taken ? 40 : 0);
      EXPECT_EQ(size.failure, c.why);
    }
    EXPECT_EQ(CheckPictureDecodes(c.tiff), c.why);
    std::vector<Bytes> strips;
    DecodeFailure why = DecodeFailure::kNone;
    EXPECT_EQ(SlicePicture(c.tiff, strips, 2, kSliceRows, 0, &why), taken);
    EXPECT_EQ(why, c.why);
    ResizeFailure resized = ResizeFailure::kBadSize;
    EXPECT_EQ(ResizePictureChecked(c.tiff, 20, 15, kResizeAverage, &resized).has_value(), taken);
    if (!taken) {
      EXPECT_EQ(resized, c.why == DecodeFailure::kDamaged ? ResizeFailure::kDamaged
                                                          : ResizeFailure::kNotAPicture);
    }

    const std::string file = (folder.path() / c.name).string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.tiff.data()),
               static_cast<std::streamsize>(c.tiff.size()));
    const std::string said =
        c.why == DecodeFailure::kDamaged ? "图片文件不完整或已损坏" : "不是可以识别的图片";
    const std::vector<std::vector<std::string>> commands = {
        {"measure", file},
        {"slice", file, "2", (folder.path() / "strips").string()},
        {"resize", file, "20", "15", (folder.path() / "small.bmp").string()},
    };
    for (const auto& command : commands) {
      SCOPED_TRACE(command.front());
      std::vector<std::string> args = {"--config", (folder.path() / "none.ini").string()};
      args.insert(args.end(), command.begin(), command.end());
      const testing::ProgramRun run = testing::RunCliInProcess(args, folder.path());
      EXPECT_EQ(run.status, taken ? 0 : 1) << run.err;
      if (!taken) {
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
      }
    }
    fs::remove_all(folder.path() / "strips");
    fs::remove(folder.path() / "small.bmp");
  }
}

// A tile claimed far larger than the page is not allocated: a few hundred bytes
// must not take gigabytes of memory.
TEST(TiffSamples, ATileFarPastThePageIsNotAllocated) {
  const Bytes tiff = SampleTiff({.extra = EXTRASAMPLE_ASSOCALPHA, .tiles = true}, kWidth, kHeight,
                                [](int x, int y) { return AlphaPixelAt(x, y).samples; });
  // 16384 x 16384 pixels of four 16-bit samples: 2 GiB a tile.
  const Bytes huge = WithTag(WithTag(tiff, TIFFTAG_TILEWIDTH, 16384), TIFFTAG_TILELENGTH, 16384);
  ArgbPixels pixels;
  DecodeFailure why = DecodeFailure::kNone;
  EXPECT_FALSE(DecodePicture(huge.data(), huge.size(), pixels, &why));
  EXPECT_EQ(why, DecodeFailure::kNoMemory);
  EXPECT_EQ(Decoded(tiff).width, kWidth);
}

}  // namespace
}  // namespace tessellon
