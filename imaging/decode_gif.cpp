// GIF decoding through giflib: the first frame, placed on the file's logical
// screen. Screen pixels the frame does not cover, and the frame's transparent
// pixels, stay fully transparent. Only the records up to the first frame are read,
// so a file with thousands of frames costs no more than its first one.
//
// Damage: any giflib error once the file is known to be a GIF (records or frame
// data that end early, a code the table does not hold) means damage.
//
// The size bound: LZW's best growth. A code of w bits is sent only while the
// table holds fewer than 2^w entries, and the string it stands for is at most
// one entry longer than the table's longest, so at most 2^w pixels; 2^w / w is
// largest at the 12-bit limit, 4096 pixels per 12 bits, about 2731 pixels per
// byte of the file. The first frame must fit in the file by that bound, and so
// must the logical screen, whose pixels the frames of the file fill: a screen
// that no frame the file could hold covers is declared, not held.

#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (count < 0) return 0;
  std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(count), source->size - source->position);
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

constexpr std::uint64_t kMaxPixelsPerByte = 4096 * 8 / 12;

bool FitsInFile(std::int64_t width, std::int64_t height, std::size_t size) {
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
         std::uint64_t{size} * kMaxPixelsPerByte;
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

// Reads the records up to and including the first frame's descriptor (now in
// gif->Image); false for a broken file or one without a frame.
bool FindFirstFrame(GifFileType* gif, int& transparentIndex) {
  transparentIndex = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        transparentIndex = (block[1] & 1) ? block[4] : -1;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    return DGifGetImageDesc(gif) != GIF_ERROR;
  }
}

// The picture's size: the logical screen, where a side of 0 is taken from the
// first frame's extent.
void ScreenSize(const GifFileType* gif, int& width, int& height) {
  width = gif->SWidth > 0 ? gif->SWidth : gif->Image.Left + gif->Image.Width;
  height = gif->SHeight > 0 ? gif->SHeight : gif->Image.Top + gif->Image.Height;
}

// Checks a picture's size: within the bound and held by a file of `size` bytes.
bool SizeAllowed(int width, int height, std::size_t size, DecodeFailure* why) {
  if (!PictureSizeAllowed(width, height)) {
    return Fail(why, width < 1 || height < 1 ? DecodeFailure::kDamaged : DecodeFailure::kTooLarge);
  }
  if (!FitsInFile(width, height, size)) return Fail(why, DecodeFailure::kDamaged);
  return true;
}

bool ReadFirstFrame(GifFileType* gif, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  int transparentIndex = -1;
  if (!FindFirstFrame(gif, transparentIndex)) return Fail(why, DecodeFailure::kDamaged);
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0) {
    return Fail(why, DecodeFailure::kDamaged);
  }
  if (!SizeAllowed(frame.Width, frame.Height, size, why)) return false;
  int screenWidth = 0, screenHeight = 0;
  ScreenSize(gif, screenWidth, screenHeight);
  if (!SizeAllowed(screenWidth, screenHeight, size, why)) return false;
  if (!AllocateArgb(out, screenWidth, screenHeight)) return Fail(why, DecodeFailure::kNoMemory);
  std::memset(out.pixels.get(), 0, static_cast<std::size_t>(screenWidth) * screenHeight * 4);

  std::uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u;
    if (i < colours->ColorCount && i != transparentIndex) {
      const GifColorType& c = colours->Colors[i];
      palette[i] |= (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  // Interlaced frames arrive as rows 0, 8, 16, ... then 4, 12, ... then 2, 6, ... then 1, 3, ...
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int start = frame.Interlace ? kStart[pass] : 0;
    int step = frame.Interlace ? kStep[pass] : 1;
    for (int row = start; row < frame.Height; row += step) {
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
        out = ArgbPixels();
        return Fail(why, DecodeFailure::kDamaged);
      }
      int y = frame.Top + row;
      if (y >= screenHeight) continue;
      std::uint32_t* target = out.Row(y);
      for (int x = 0; x < frame.Width; ++x) {
        int sx = frame.Left + x;
        if (sx >= screenWidth) break;
        if (line[x] == transparentIndex) continue;
        target[sx] = palette[line[x]];
      }
    }
  }
  return true;
}

// Opens a GIF, or says why it cannot.
GifFileType* OpenGif(GifSource& source, DecodeFailure* why) {
  if (source.data == nullptr || source.size < 6 || std::memcmp(source.data, "GIF", 3) != 0) {
    Fail(why, DecodeFailure::kNotAPicture);
    return nullptr;
  }
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
  if (gif == nullptr) {
    Fail(why,
         error == D_GIF_ERR_NOT_ENOUGH_MEM ? DecodeFailure::kNoMemory : DecodeFailure::kDamaged);
  }
  return gif;
}

}  // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, ArgbPixels& out, DecodeFailure* why) {
  out = ArgbPixels();
  GifSource source{data, size, 0};
  GifCloser closer{OpenGif(source, why)};
  if (closer.gif == nullptr) return false;
  if (!ReadFirstFrame(closer.gif, size, out, why)) {
    out = ArgbPixels();
    return false;
  }
  return true;
}

bool ReadGifSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 DecodeFailure* why) {
  GifSource source{data, size, 0};
  GifCloser closer{OpenGif(source, why)};
  if (closer.gif == nullptr) return false;
  // Only a logical screen with a side of 0 needs the first frame's descriptor.
  int transparentIndex = -1;
  if ((closer.gif->SWidth <= 0 || closer.gif->SHeight <= 0) &&
      !FindFirstFrame(closer.gif, transparentIndex)) {
    return Fail(why, DecodeFailure::kDamaged);
  }
  int w = 0, h = 0;
  ScreenSize(closer.gif, w, h);
  if (!SizeAllowed(w, h, size, why)) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace tessellon
