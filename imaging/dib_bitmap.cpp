/*
 * Keeps a bitmap as one byte buffer laid out as a BMP info header, then a colour table for 1-, 4-
 * and 8-bit depths, then the pixel rows, bottom row first, each padded to a multiple of 4 bytes.
 * Width, height and depth are read back from the header bytes, so the buffer is the only state,
 * and an empty buffer means no bitmap. Decoded ARGB pictures are flattened into 24-bit rows. Other
 * depths come from ConvertDepth or WritePixel, which map each colour to the nearest entry of the
 * fixed palettes built here. EncodeBmp and TakeBmp put the 14-byte file header in front to make a
 * whole file.
 */
#include "imaging/dib_bitmap.h"

#include <algorithm>
#include <cstring>

#include "imaging/large_buffers.h"
#include "imaging/little_endian.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

// The info header's size is also where the colour table starts in image_. Header plus file header
// is 54 bytes, the base of pixelOffset in EncodeBmp and TakeBmp.
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kFileHeaderSize = 14;

// The fields of a BMP info header, in file order.
struct BmpInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Stride multiplies by the planes value read back from offset 12, so it must stay 1 for rows to
  // measure right.
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;
};

// The fields of a BMP file header, in file order.
struct BmpFileHeader {
  std::uint16_t type = 0x4D42;  // "BM"
  std::uint32_t size = 0;
  std::uint16_t reserved1 = 0;
  std::uint16_t reserved2 = 0;
  std::uint32_t pixelOffset = 0;
};

// Builds a table from RRGGBB values.
Bytes MakePalette(const std::uint32_t* colours, int count) {
  Bytes table;
  // Each entry is written blue, green, red and a zero byte. For example, 0x800000 becomes the
  // bytes 00 00 80 00.
  for (int i = 0; i < count; ++i) {
    table.push_back(static_cast<std::uint8_t>(colours[i]));
    table.push_back(static_cast<std::uint8_t>(colours[i] >> 8));
    table.push_back(static_cast<std::uint8_t>(colours[i] >> 16));
    table.push_back(0);
  }
  return table;
}

bool AcceptedDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::int32_t ColourRef(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // Packs as 0x00BBGGRR with red in the low byte. WritePixel unpacks the same layout.
  return static_cast<std::int32_t>(red | (green << 8) | (blue << 16));
}

// The 40-byte info header.
Bytes SerializeInfoHeader(const BmpInfoHeader& h) {
  Bytes out;
  out.reserve(kInfoHeaderSize);
  Put32(out, h.size);
  Put32(out, static_cast<std::uint32_t>(h.width));
  Put32(out, static_cast<std::uint32_t>(h.height));
  Put16(out, h.planes);
  Put16(out, h.bitCount);
  Put32(out, h.compression);
  Put32(out, h.imageSize);
  Put32(out, static_cast<std::uint32_t>(h.xPelsPerMeter));
  Put32(out, static_cast<std::uint32_t>(h.yPelsPerMeter));
  Put32(out, h.colorsUsed);
  Put32(out, h.colorsImportant);
  return out;
}

// The 14-byte file header.
Bytes SerializeFileHeader(const BmpFileHeader& h) {
  Bytes out;
  out.reserve(14);
  Put16(out, h.type);
  Put32(out, h.size);
  Put16(out, h.reserved1);
  Put16(out, h.reserved2);
  Put32(out, h.pixelOffset);
  return out;
}

// 2, 16 or 256 for a 40-byte info header of 1, 4 or 8 bits per pixel; else 0.
std::int32_t ColorCountOf(const std::uint8_t* header) {
  if (header == nullptr) return 0;
  // The bit count sits at offset 14 of the info header. Depths of 16 bits and more have no table.
  switch (Read16(header + 14)) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
  }
  return 0;
}

}  // namespace

const Bytes& Palette2() {
  // Built on the first call and shared by every bitmap after it.
  static const Bytes table = [] {
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF};
    return MakePalette(colours, 2);
  }();
  return table;
}

const Bytes& Palette16() {
  static const Bytes table = [] {
    const std::uint32_t colours[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return MakePalette(colours, 16);
  }();
  return table;
}

const Bytes& Palette256() {
  static const Bytes table = [] {
    std::uint32_t colours[256];
    const std::uint32_t first[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                   0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    const std::uint32_t last[] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                  0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) colours[i] = first[i];
    // Entries 10 to 245 form a grid: red steps by 0x20 over i%8, green by 0x20 over (i/8)%8, blue
    // by 0x40 over i/64. For example, i = 73 gives red 0x20, green 0x20, blue 0x40, which is
    // 0x202040.
    for (int i = 10; i < 246; ++i) {
      std::uint32_t red = 0x20 * (i % 8), green = 0x20 * (i / 8 % 8), blue = 0x40 * (i / 64);
      colours[i] = (red << 16) | (green << 8) | blue;
    }
    for (int i = 0; i < 10; ++i) colours[246 + i] = last[i];
    return MakePalette(colours, 256);
  }();
  return table;
}

std::int32_t DibBitmap::StrideFor(std::int64_t bits) {
  // Rounds a row's bits up to whole 32-bit words and returns bytes. For example, 5 pixels at 24
  // bits is 120 bits, which is 4 words, or 16 bytes.
  return static_cast<std::int32_t>(((bits + 31) >> 5) << 2);
}

std::int32_t DibBitmap::Width() const {
  // Width, height and bit count come from header offsets 4, 8 and 14. An empty bitmap reports 0.
  return image_.empty() ? 0 : static_cast<std::int32_t>(Read32(image_.data() + 4));
}
std::int32_t DibBitmap::Height() const {
  return image_.empty() ? 0 : static_cast<std::int32_t>(Read32(image_.data() + 8));
}
std::int32_t DibBitmap::BitCount() const {
  return image_.empty() ? 0 : static_cast<std::int32_t>(Read16(image_.data() + 14));
}
const std::uint8_t* DibBitmap::ImageAddress() const {
  return image_.empty() ? nullptr : image_.data();
}
std::int32_t DibBitmap::ColorTableSize() const {
  return image_.empty() ? 0 : ColorCountOf(image_.data()) * 4;
}
const std::uint8_t* DibBitmap::ColorTableAddress() const {
  return image_.empty() || BitCount() > 15 ? nullptr : image_.data() + kInfoHeaderSize;
}
const std::uint8_t* DibBitmap::PixelAddress() const {
  // Pixels follow the header and the table; the table size is 0 above 8 bits.
  return image_.empty() ? nullptr : image_.data() + kInfoHeaderSize + ColorTableSize();
}
std::uint8_t* DibBitmap::MutablePixelAddress() {
  return image_.empty() ? nullptr : image_.data() + kInfoHeaderSize + ColorTableSize();
}
std::int32_t DibBitmap::Stride() const {
  if (image_.empty()) return 0;
  // The header's planes field is included in the row's bit count.
  return StrideFor(std::int64_t{Width()} * Read16(image_.data() + 12) * BitCount());
}
std::int32_t DibBitmap::PixelSize() const { return Height() * Stride(); }

// Nothing is released here, and image_ is replaced only on success, so a failure keeps the old
// bitmap (Create releases first). For example, 10 x 2 at 8 bits needs 40 + 256*4 + 12*2 = 1088
// bytes.
bool DibBitmap::SetFormat(int width, int height, int bitsPerPixel) {
  if (!AcceptedDepth(bitsPerPixel) || !PictureSizeAllowed(width, height)) return false;
  int colours = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
  std::int32_t stride = StrideFor(std::int64_t{width} * bitsPerPixel);
  BmpInfoHeader header;
  header.width = width;
  header.height = height;
  header.bitCount = static_cast<std::uint16_t>(bitsPerPixel);
  Bytes image = SerializeInfoHeader(header);
  std::size_t size = kInfoHeaderSize + colours * 4 + static_cast<std::size_t>(stride) * height;
  try {
    // Room for the file header in front, so that TakeBmp need not copy.
    image.reserve(size + kFileHeaderSize);
    AdviseHugePages(image.data(), size + kFileHeaderSize);
    // resize zero-fills, so every pixel starts at 0: black at 16, 24 and 32 bits, and index 0,
    // black in all three tables, below that.
    image.resize(size);
  } catch (...) {
    return false;  // out of memory
  }
  const Bytes* table = bitsPerPixel == 1   ? &Palette2()
                       : bitsPerPixel == 4 ? &Palette16()
                       : bitsPerPixel == 8 ? &Palette256()
                                           : nullptr;
  if (table != nullptr) std::memcpy(image.data() + kInfoHeaderSize, table->data(), table->size());
  image_ = std::move(image);
  return true;
}

bool DibBitmap::Create(int width, int height, int bitsPerPixel) {
  Release();
  return SetFormat(width, height, bitsPerPixel);
}

bool DibBitmap::LoadFromPicture(const ArgbPixels& picture) {
  Release();
  if (picture.IsEmpty() || !SetFormat(picture.width, picture.height, 24)) return false;
  std::uint8_t* pixels = MutablePixelAddress();
  std::size_t stride = static_cast<std::size_t>(Stride());
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* src = picture.Row(y);
    // Picture row y goes to stored row height-1-y. The three bytes written are the low three of
    // the flattened ARGB value: blue, green, red.
    std::uint8_t* dst = pixels + stride * (picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x, dst += 3) {
      std::uint32_t c = FlattenOnWhite(src[x]);
      dst[0] = static_cast<std::uint8_t>(c);
      dst[1] = static_cast<std::uint8_t>(c >> 8);
      dst[2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  return true;
}

bool DibBitmap::LoadFromPictureBytes(const std::uint8_t* data, std::size_t size,
                                     DecodeFailure* why) {
  Release();
  if (data == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  if (SniffPictureFormat(data, size) == PictureFormat::kJpeg) {
    std::size_t stride = 0;
    std::int32_t height = 0;
    Bgr24Target target;
    // start fixes the format before any row is asked for. It sets the stride and height that row
    // uses to point into the bottom-up rows.
    target.start = [&](int w, int h) {
      if (!SetFormat(w, h, 24)) return false;
      stride = static_cast<std::size_t>(Stride());
      height = h;
      return true;
    };
    target.row = [&](int y) { return MutablePixelAddress() + stride * (height - 1 - y); };
    DecodeFailure direct = DecodeFailure::kNone;
    if (DecodeJpegToBgr24(data, size, target, &direct)) return true;
    Release();
    // Only what DecodeJpeg reads instead (CMYK, a turned picture) is decoded
    // again; a damaged file fails once.
    if (direct != DecodeFailure::kNotAPicture) return Fail(why, direct);
  }
  ArgbPixels picture;
  if (!DecodePicture(data, size, picture, why)) return false;
  if (!LoadFromPicture(picture)) return Fail(why, DecodeFailure::kNoMemory);
  return true;
}

bool DibBitmap::LoadFromBmpBytes(const Bytes& data) {
  Release();
  ArgbPixels picture;
  if (!DecodeBmp(data.data(), data.size(), picture)) return false;
  return LoadFromPicture(picture);
}

bool DibBitmap::LoadFromBmpMemory(const Bytes& data) {
  Release();
  if (data.size() <= 54) return false;
  // In a BMP file the 14-byte file header comes first, so width, height and bit count are at
  // offsets 18, 22 and 28. Only their low 16 bits are read.
  int width = static_cast<int>(Read16(data.data() + 18));
  int height = static_cast<int>(Read16(data.data() + 22));
  int bits = static_cast<int>(Read16(data.data() + 28));
  if (width <= 0 || height <= 0 || !SetFormat(width, height, bits)) return false;
  // The bitmap is taken from the last image_.size() bytes of data, so the table and pixels must
  // end the file. This check keeps that tail inside data past its file header.
  if (data.size() - 14 < image_.size()) {
    Release();
    return false;
  }
  Bytes header(image_.begin(), image_.begin() + kInfoHeaderSize);
  std::memcpy(image_.data(), data.data() + data.size() - image_.size(), image_.size());
  // The header built by SetFormat is written back over the copied bytes, so it, not the file's own
  // header, describes the result.
  std::memcpy(image_.data(), header.data(), header.size());
  return true;
}

std::size_t DibBitmap::RowOffset(int y) const {
  // Rows are stored bottom first, so y = 0 is the last stored row.
  return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(Height() - 1 - y);
}

std::int32_t DibBitmap::ReadPixel(int x, int y) const {
  if (image_.empty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return kInvalidColor;
  const std::uint8_t* row = PixelAddress() + RowOffset(y);
  int bits = BitCount();
  if (bits == 24) return ColourRef(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  if (bits == 32) return ColourRef(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  if (bits == 16) {
    std::uint32_t v = Read16(row + 2 * x);
    // 16-bit pixels are 5-5-5 with the top bit unused. Each field is shifted up 3, so 31 reads as
    // 248.
    return ColourRef(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3);
  }
  int perByte = 8 / bits;
  // Lower x sits in higher bits. For example, at 4 bits x = 3 is the low nibble of byte 1, since
  // the shift is 8 - 4*2 = 0.
  int shift = 8 - bits * (x % perByte + 1);
  std::uint32_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
  const std::uint8_t* entry = ColorTableAddress() + 4 * index;
  return ColourRef(entry[2], entry[1], entry[0]);
}

bool DibBitmap::WritePixel(int x, int y, std::int32_t colour) {
  if (image_.empty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  std::uint8_t* row = MutablePixelAddress() + RowOffset(y);
  std::uint32_t c = static_cast<std::uint32_t>(colour);
  std::uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  int bits = BitCount();
  if (bits == 24 || bits == 32) {
    std::uint8_t* p = row + (bits / 8) * x;
    p[0] = static_cast<std::uint8_t>(blue);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(red);
    return true;
  }
  if (bits == 16) {
    // Keeps each channel's top 5 bits, so 0xFF becomes 31. The value is stored low byte first.
    std::uint32_t v = ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    row[2 * x] = static_cast<std::uint8_t>(v);
    row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    return true;
  }
  const std::uint8_t* table = ColorTableAddress();
  int count = ColorCountOf(image_.data());
  int best = 0;
  std::int64_t bestDistance = -1;
  // Picks the table entry nearest by squared RGB distance. On a tie the lower index is kept, since
  // only a strictly smaller distance replaces it.
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = table + 4 * i;
    std::int64_t dr = e[2] - static_cast<int>(red), dg = e[1] - static_cast<int>(green),
                 db = e[0] - static_cast<int>(blue);
    std::int64_t distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) bestDistance = distance, best = i;
  }
  int perByte = 8 / bits;
  // For example, at 1 bit x = 10 lands in byte 1 with shift 8 - 1*3 = 5 and mask 0x20. Only those
  // bits change.
  int shift = 8 - bits * (x % perByte + 1);
  std::uint8_t mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
  std::uint8_t& byte = row[x / perByte];
  byte = static_cast<std::uint8_t>((byte & ~mask) | ((best << shift) & mask));
  return true;
}

// Every pixel goes through ReadPixel and WritePixel. Going to 8 bits or fewer picks the nearest
// palette colours, and going to 16 bits drops each channel's low 3 bits. If Create fails, *this is
// left unchanged.
bool DibBitmap::ConvertDepth(int bitsPerPixel) {
  if (image_.empty() || !AcceptedDepth(bitsPerPixel)) return false;
  DibBitmap converted;
  if (!converted.Create(Width(), Height(), bitsPerPixel)) return false;
  for (int y = 0; y < Height(); ++y) {
    for (int x = 0; x < Width(); ++x) converted.WritePixel(x, y, ReadPixel(x, y));
  }
  *this = std::move(converted);
  return true;
}

bool DibBitmap::DrawTo(DibBitmap& target, int sourceX, int sourceY, int width, int height,
                       int targetX, int targetY) const {
  if (image_.empty() || target.image_.empty()) return false;
  // A negative width or height means up to the source's right or bottom edge from sourceX or
  // sourceY.
  if (width < 0) width = Width() - sourceX;
  if (height < 0) height = Height() - sourceY;
  DibBitmap copy;
  // When drawing onto itself, reads come from a copy, so an overlapping region sees the original
  // pixels rather than ones already written.
  const DibBitmap& source = &target == this ? (copy = *this) : *this;
  // 64-bit sums keep sourceY + row from overflowing. Pixels outside either bitmap are skipped, and
  // the result is true even if none land.
  for (std::int64_t row = 0; row < height; ++row) {
    std::int64_t sy = sourceY + row, ty = targetY + row;
    if (sy < 0 || sy >= Height() || ty < 0 || ty >= target.Height()) continue;
    for (std::int64_t col = 0; col < width; ++col) {
      std::int64_t sx = sourceX + col, tx = targetX + col;
      if (sx < 0 || sx >= Width() || tx < 0 || tx >= target.Width()) continue;
      target.WritePixel(static_cast<int>(tx), static_cast<int>(ty),
                        source.ReadPixel(static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
  return true;
}

Bytes DibBitmap::EncodeBmp() const {
  BmpFileHeader file;
  // The file size is the 14-byte header plus the buffer. Pixels start after both headers (54
  // bytes) and the table.
  file.size = static_cast<std::uint32_t>(14 + image_.size());
  file.pixelOffset = static_cast<std::uint32_t>(54 + ColorTableSize());
  Bytes out = SerializeFileHeader(file);
  out.reserve(14 + image_.size());
  out.insert(out.end(), image_.begin(), image_.end());
  return out;
}

Bytes DibBitmap::TakeBmp() {
  BmpFileHeader file;
  file.size = static_cast<std::uint32_t>(kFileHeaderSize + image_.size());
  file.pixelOffset = static_cast<std::uint32_t>(54 + ColorTableSize());
  Bytes header = SerializeFileHeader(file);
  // The buffer is moved out and image_ reset, so the bitmap is left empty. The header is then
  // inserted in front, into the room SetFormat reserved.
  Bytes out = std::move(image_);
  image_ = Bytes();
  out.insert(out.begin(), header.begin(), header.end());
  return out;
}

Bytes DibBitmap::PixelBytes() const {
  if (image_.empty()) return {};
  // The copy is Height() * Stride() bytes, padding included, rows still bottom first.
  return Bytes(PixelAddress(), PixelAddress() + PixelSize());
}

}  // namespace tessellon
