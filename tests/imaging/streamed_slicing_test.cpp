// Slicing reads stacked rows as the strips need them (PictureRowReader) for
// every format whose rows can be read in order: its strips must be the bytes
// that cutting the whole decoded picture gives, in every format and layout of
// the file, for rows and for columns (which are cut from the whole picture);
// and damage in a streamed picture's later rows is found after the earlier
// strips were handed over.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crafted_pictures.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_row_reader.h"
#include "imaging/picture_slicing.h"
#include "imaging/strip_format.h"
#include "imaging/tiff_memory_io.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

// Odd sides, so that no strip ends on a TIFF strip of 5 rows or a tile of 16.
constexpr int kWidth = 37, kHeight = 61;

// Transparent, translucent and opaque pixels of every colour.
ArgbPixels AlphaNoise() {
  return testing::MakePicture(kWidth, kHeight,
                              [](int x, int y) { return testing::Noise(x, y, true); });
}
ArgbPixels Opaque() {
  return testing::MakePicture(kWidth, kHeight,
                              [](int x, int y) { return testing::Noise(x, y, false); });
}
ArgbPixels Sideways() {
  return testing::MakePicture(kHeight, kWidth,
                              [](int x, int y) { return testing::Noise(x, y, false); });
}
// Eight colours, two of them translucent: a palette PNG with transparency.
ArgbPixels FewColours() {
  static const std::uint32_t kColours[] = {0xFF102030, 0x80FF0000, 0x00000000, 0xFFFFFFFF,
                                           0xFF00FF00, 0xFF0000FF, 0x40123456, 0xFF808080};
  return testing::MakePicture(kWidth, kHeight, [](int x, int y) {
    return kColours[testing::Noise(x / 3, y / 2, false) % 8];
  });
}

// A PNG of `picture` written here: 8-bit RGBA (colour type 6) or 16-bit grey
// with alpha (type 4, the grey taken from green, widened), plain or
// interlaced (Adam7), each row filtered with type 0.
Bytes PngFile(const ArgbPixels& picture, bool greyAlpha16, bool interlaced) {
  auto put = [&](Bytes& raw, std::uint32_t c) {
    if (greyAlpha16) {
      const auto g = static_cast<std::uint8_t>(c >> 8), a = static_cast<std::uint8_t>(c >> 24);
      raw.insert(raw.end(), {g, static_cast<std::uint8_t>(g ^ 0x5A), a, 0x33});
    } else {
      raw.insert(raw.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)});
    }
  };
  Bytes raw;
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const int plain[1][4] = {{0, 0, 1, 1}};
  const int(*steps)[4] = interlaced ? passes : plain;
  for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
    for (int y = steps[p][1]; y < picture.height; y += steps[p][3]) {
      if (steps[p][0] >= picture.width) break;
      raw.push_back(0);
      for (int x = steps[p][0]; x < picture.width; x += steps[p][2]) put(raw, picture.Row(y)[x]);
    }
  }
  uLongf packedSize = compressBound(raw.size());
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), raw.size());
  packed.resize(packedSize);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png](const char* type, const Bytes& data) {
    testing::PutBig32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    testing::PutBig32(png, testing::PngCrc(png.data() + start, png.size() - start));
  };
  Bytes header;
  testing::PutBig32(header, static_cast<std::uint32_t>(picture.width));
  testing::PutBig32(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {static_cast<std::uint8_t>(greyAlpha16 ? 16 : 8),
                               static_cast<std::uint8_t>(greyAlpha16 ? 4 : 6), 0, 0,
                               static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

void PutLittle(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> 8 * i));
}

// A BMP written here: 24-bit top-down rows, or 8-bit palette rows (bottom
// up) of the picture's colours reduced to 3-3-2 bits.
Bytes BmpFile(const ArgbPixels& picture, bool palette) {
  const int bits = palette ? 8 : 24;
  const std::uint32_t stride = (static_cast<std::uint32_t>(picture.width) * bits + 31) / 32 * 4;
  const std::uint32_t table = palette ? 256 * 4 : 0;
  const std::uint32_t offset = 14 + 40 + table;
  Bytes b = {'B', 'M'};
  PutLittle(b, offset + stride * static_cast<std::uint32_t>(picture.height), 4);
  PutLittle(b, 0, 4);
  PutLittle(b, offset, 4);
  PutLittle(b, 40, 4);
  PutLittle(b, static_cast<std::uint32_t>(picture.width), 4);
  PutLittle(b, static_cast<std::uint32_t>(palette ? picture.height : -picture.height), 4);
  PutLittle(b, 1, 2);
  PutLittle(b, static_cast<std::uint32_t>(bits), 2);
  for (int i = 0; i < 6; ++i) PutLittle(b, 0, 4);  // BI_RGB, sizes, resolution, colours
  auto index = [](std::uint32_t c) {
    return static_cast<std::uint8_t>((c >> 16 & 0xE0) | (c >> 11 & 0x1C) | (c >> 6 & 0x03));
  };
  for (std::uint32_t i = 0; palette && i < 256; ++i) {
    b.insert(b.end(),
             {static_cast<std::uint8_t>((i & 3) * 85), static_cast<std::uint8_t>((i >> 2 & 7) * 36),
              static_cast<std::uint8_t>((i >> 5) * 36), 0});
  }
  for (int r = 0; r < picture.height; ++r) {
    const int y = palette ? picture.height - 1 - r : r;
    const std::size_t start = b.size();
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t c = picture.Row(y)[x];
      if (palette) {
        b.push_back(index(c));
      } else {
        b.insert(b.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c >> 16)});
      }
    }
    b.resize(start + stride, 0);
  }
  return b;
}

// How a TIFF written here lays out its 8-bit samples.
struct TiffForm {
  bool palette = false;  // a colour map, read by libtiff's RGBA reader
  bool planes = false;   // one plane per sample
  bool tiles = false;    // 16 x 16 tiles, else strips of 5 rows
  int orientation = 1;
};

// A TIFF of `picture`: RGBA with straight alpha, or palette indexes of its
// colours reduced to 3-3-2 bits; Deflate-compressed.
Bytes TiffFile(const ArgbPixels& picture, const TiffForm& form) {
  TiffMemoryFile file;
  TiffHandle tiff(OpenTiffInMemory(file, "w"));
  if (tiff == nullptr) return Bytes();
  TIFF* t = tiff.get();
  const int samples = form.palette ? 1 : 4;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(t, TIFFTAG_ORIENTATION, form.orientation);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, form.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  std::vector<std::uint16_t> map[3];
  if (form.palette) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    for (std::uint32_t i = 0; i < 256; ++i) {
      map[0].push_back(static_cast<std::uint16_t>((i >> 5) * 36 * 257));
      map[1].push_back(static_cast<std::uint16_t>((i >> 2 & 7) * 36 * 257));
      map[2].push_back(static_cast<std::uint16_t>((i & 3) * 85 * 257));
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  } else {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // Sample s of pixel (x, y): red, green, blue, alpha, or the palette index.
  auto sample = [&](int x, int y, int s) -> std::uint8_t {
    const std::uint32_t c = picture.Row(y)[x];
    if (form.palette) {
      return static_cast<std::uint8_t>((c >> 16 & 0xE0) | (c >> 11 & 0x1C) | (c >> 6 & 0x03));
    }
    const int shift[4] = {16, 8, 0, 24};
    return static_cast<std::uint8_t>(c >> shift[s]);
  };
  const int planes = form.planes ? samples : 1, perPixel = form.planes ? 1 : samples;
  const int blockWidth = form.tiles ? 16 : picture.width, blockHeight = form.tiles ? 16 : 1;
  if (form.tiles) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
  }
  const std::size_t rowBytes = static_cast<std::size_t>(blockWidth) * perPixel;
  std::vector<std::uint8_t> block(rowBytes * blockHeight);
  for (int p = 0; p < planes; ++p) {
    for (int by = 0; by < picture.height; by += blockHeight) {
      for (int bx = 0; bx < picture.width; bx += blockWidth) {
        std::fill(block.begin(), block.end(), 0);
        for (int y = 0; y < blockHeight && by + y < picture.height; ++y) {
          for (int x = 0; x < blockWidth && bx + x < picture.width; ++x) {
            for (int s = 0; s < perPixel; ++s) {
              block[y * rowBytes + x * perPixel + s] = sample(bx + x, by + y, form.planes ? p : s);
            }
          }
        }
        const auto plane = static_cast<std::uint16_t>(p);
        const bool written =
            form.tiles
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

Bytes Encoded(ArgbPixels picture, int encoder) {
  ImageObject image;
  image.Adopt(std::move(picture));
  return image.EncodeToBytes(encoder);
}

struct Source {
  const char* name;
  Bytes bytes;
  bool streams;  // its rows are read as they are asked for
};

std::vector<Source> Sources() {
  const Bytes jpeg = Encoded(Opaque(), kEncodeJpeg);
  return {
      {"png rgba", Encoded(AlphaNoise(), kEncodePng), true},
      {"png rgb", Encoded(Opaque(), kEncodePng), true},
      {"png palette with transparency", Encoded(FewColours(), kEncodePng), true},
      {"png 16-bit grey and alpha", PngFile(AlphaNoise(), true, false), true},
      {"png rgba interlaced", PngFile(AlphaNoise(), false, true), false},
      {"bmp 32-bit with alpha, bottom up", Encoded(AlphaNoise(), kEncodeBmp), true},
      {"bmp 24-bit top down", BmpFile(Opaque(), false), true},
      {"bmp 8-bit palette", BmpFile(Opaque(), true), true},
      {"jpeg", jpeg, true},
      {"jpeg mirrored", testing::WithExifOrientation(jpeg, 2), true},
      // Stored on its side, shown kWidth x kHeight.
      {"jpeg turned", testing::WithExifOrientation(Encoded(Sideways(), kEncodeJpeg), 6), false},
      {"tiff as the encoder writes it", Encoded(AlphaNoise(), kEncodeTiff), true},
      {"tiff strips", TiffFile(AlphaNoise(), {}), true},
      {"tiff strips in planes", TiffFile(AlphaNoise(), {.planes = true}), true},
      {"tiff tiles", TiffFile(AlphaNoise(), {.tiles = true}), true},
      {"tiff tiles in planes", TiffFile(AlphaNoise(), {.planes = true, .tiles = true}), true},
      {"tiff palette strips", TiffFile(Opaque(), {.palette = true}), true},
      {"tiff palette tiles", TiffFile(Opaque(), {.palette = true, .tiles = true}), true},
      {"tiff mirrored", TiffFile(AlphaNoise(), {.orientation = 2}), true},
      {"tiff palette mirrored", TiffFile(Opaque(), {.palette = true, .orientation = 2}), true},
      {"tiff upside down", TiffFile(AlphaNoise(), {.orientation = 3}), false},
      {"gif", Encoded(FewColours(), kEncodeGif), false},
  };
}

// The strips as cutting the whole decoded picture makes them.
std::vector<Bytes> WholeStrips(const Bytes& picture, const std::vector<StripRect>& layout) {
  ImageObject whole;
  EXPECT_TRUE(whole.LoadFromBytes(picture));
  std::vector<Bytes> strips;
  for (const StripRect& rect : layout) {
    ImageObject strip;
    EXPECT_TRUE(strip.CreateBlank(rect.width, rect.height));
    whole.DrawTo(strip, 0, 0, rect.x, rect.y, rect.width, rect.height);
    strips.push_back(EncodeStrip(strip.Pixels(), StripFormat()));
  }
  return strips;
}

TEST(StreamedSlicing, StripsAreThoseOfTheWholePictureInEveryFormatAndDirection) {
  // Cuts across the TIFF strips (5 rows) and tiles (16 x 16) and the JPEG's
  // blocks, a strip of a single row or column among them.
  const std::vector<StripRect> rows = {
      {0, 0, kWidth, 1}, {0, 1, kWidth, 7}, {0, 8, kWidth, 13}, {0, 21, kWidth, 40}};
  const std::vector<StripRect> columns = {
      {0, 0, 1, kHeight}, {1, 0, 10, kHeight}, {11, 0, 26, kHeight}};
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    ASSERT_FALSE(source.bytes.empty());
    EXPECT_EQ(PictureRowsStream(source.bytes.data(), source.bytes.size()), source.streams);
    EXPECT_EQ(SliceReadsRowsAsItGoes(source.bytes, kSliceRows), source.streams);
    EXPECT_FALSE(SliceReadsRowsAsItGoes(source.bytes, kSliceColumns));
    for (const auto& [direction, layout] :
         {std::pair{kSliceRows, rows}, {kSliceColumns, columns}}) {
      SCOPED_TRACE(direction == kSliceRows ? "rows" : "columns");
      const std::vector<Bytes> expected = WholeStrips(source.bytes, layout);
      for (int threads : {1, 2}) {
        std::vector<Bytes> strips;
        ASSERT_TRUE(SlicePicture(source.bytes, strips, layout, direction, threads));
        ASSERT_EQ(strips.size(), expected.size());
        for (std::size_t i = 0; i < strips.size(); ++i) {
          EXPECT_TRUE(strips[i] == expected[i]) << "strip " << i << ", " << threads << " threads";
        }
      }
    }
  }
}

// The rows come in any portions, across a TIFF's bands and a PNG's rows, as
// the whole decoded picture holds them.
TEST(StreamedSlicing, RowsReadInAnyPortionsAreTheDecodedPicture) {
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    ArgbPixels whole;
    ASSERT_TRUE(DecodePicture(source.bytes.data(), source.bytes.size(), whole));
    PictureRowReader reader;
    DecodeFailure why = DecodeFailure::kNone;
    ASSERT_TRUE(reader.Open(source.bytes.data(), source.bytes.size(), &why));
    EXPECT_EQ(reader.Streams(), source.streams);
    ASSERT_EQ(reader.Width(), whole.width);
    ASSERT_EQ(reader.Height(), whole.height);
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(whole.width) * whole.height);
    int y = 0;
    for (int portion : {3, 0, 1, 17, 2, 16, 5}) {
      ASSERT_TRUE(reader.Read(rows.data(), portion, &why)) << y;
      for (int i = 0; i < portion; ++i) {
        for (int x = 0; x < whole.width; ++x) {
          ASSERT_EQ(rows[static_cast<std::size_t>(i) * whole.width + x], whole.Row(y + i)[x])
              << x << ", " << y + i;
        }
      }
      y += portion;
    }
    ASSERT_TRUE(reader.Read(rows.data(), whole.height - y, &why));
    EXPECT_EQ(std::memcmp(rows.data(), whole.Row(y),
                          static_cast<std::size_t>(whole.width) * (whole.height - y) * 4),
              0);
    // Nothing past the last row.
    EXPECT_FALSE(reader.Read(rows.data(), 1, &why));
  }
}

// A page libtiff's RGBA reader reads is decoded a strip (or a row of tiles) at
// a time, for the whole picture as for streamed rows: it must be what the
// reader gives for the whole page in one call, as the decoder once asked it.
TEST(StreamedSlicing, BandsOfLibtiffsRgbaReaderAreItsWholePage) {
  const TiffForm forms[] = {
      {.palette = true}, {.palette = true, .tiles = true}, {.palette = true, .orientation = 2}};
  for (const TiffForm& form : forms) {
    SCOPED_TRACE(::testing::Message()
                 << "tiles " << form.tiles << ", orientation " << form.orientation);
    const Bytes tiff = TiffFile(Opaque(), form);
    ArgbPixels decoded;
    ASSERT_TRUE(DecodePicture(tiff.data(), tiff.size(), decoded));
    TiffMemoryFile file;
    file.readData = tiff.data();
    file.size = tiff.size();
    TiffHandle handle(OpenTiffInMemory(file, "rm"));
    ASSERT_NE(handle, nullptr);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(kWidth) * kHeight);
    ASSERT_TRUE(TIFFReadRGBAImageOriented(handle.get(), kWidth, kHeight, raster.data(),
                                          form.orientation, 1));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Red in the low byte; a mirrored page is turned back.
        const std::uint32_t p =
            raster[static_cast<std::size_t>(y) * kWidth +
                   static_cast<std::size_t>(form.orientation == 2 ? kWidth - 1 - x : x)];
        const std::uint32_t expected = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF);
        ASSERT_EQ(decoded.Row(y)[x], expected) << x << ", " << y;
      }
    }
  }
}

// `png` with bytes garbled near the end of its image data: the damage is in
// its last rows.
Bytes WithLateDamage(Bytes png) {
  const std::size_t at = png.size() - 40;  // inside IDAT, before its CRC and IEND
  for (std::size_t i = at; i < at + 8; ++i) png[i] ^= 0x5A;
  return png;
}

// `tiff` with the zlib header of its last strip (or tile) garbled.
Bytes WithLastStripGarbled(Bytes tiff) {
  TiffMemoryFile file;
  file.readData = tiff.data();
  file.size = tiff.size();
  std::uint64_t last = 0;
  {
    TiffHandle handle(OpenTiffInMemory(file, "rm"));
    if (handle == nullptr) return Bytes();
    const std::uint64_t* offsets = nullptr;
    const bool tiled = TIFFIsTiled(handle.get()) != 0;
    if (!TIFFGetField(handle.get(), tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets)) {
      return Bytes();
    }
    last =
        offsets[(tiled ? TIFFNumberOfTiles(handle.get()) : TIFFNumberOfStrips(handle.get())) - 1];
  }
  tiff[last] = tiff[last + 1] = 0xFF;
  return tiff;
}

// A long picture damaged in its later rows, read as it is sliced: the strips
// before the damage are handed over, then the slicing fails as damaged, and
// the check finds the same damage reading a few rows at a time.
TEST(StreamedSlicing, DamageInLaterRowsComesAfterTheEarlierStrips) {
  auto Noisy = [](int x, int y) { return testing::Noise(x, y, true); };
  const ArgbPixels tall = testing::MakePicture(64, 600, Noisy);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"png", WithLateDamage(Encoded(testing::MakePicture(64, 600, Noisy), kEncodePng))},
      {"tiff strips", WithLastStripGarbled(TiffFile(tall, {}))},
      {"tiff tiles in planes",
       WithLastStripGarbled(TiffFile(tall, {.planes = true, .tiles = true}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    EXPECT_EQ(MeasurePicture(c.bytes).height, 600);
    EXPECT_EQ(CheckPictureDecodes(c.bytes), DecodeFailure::kDamaged);
    int handed = 0;
    DecodeFailure why = DecodeFailure::kNone;
    const StripSink count = [&handed](int, Bytes&&) {
      ++handed;
      return true;
    };
    EXPECT_FALSE(
        SlicePictureTo(c.bytes, StripLayout(64, 600, 6, kSliceRows), kSliceRows, count, 1, &why));
    EXPECT_EQ(why, DecodeFailure::kDamaged);
    EXPECT_GE(handed, 3);
    EXPECT_LT(handed, 6);
  }
}

}  // namespace
}  // namespace tessellon
