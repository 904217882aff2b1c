// GIF decoding through giflib: the first frame, placed on the file's logical
// screen. Screen pixels the frame does not cover, and the frame's transparent
// pixels, stay fully transparent. Only the records up to the first frame are read,
// so a file with thousands of frames costs no more than its first one.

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

bool ReadFirstFrame(GifFileType* gif, ArgbPixels& out) {
  int transparentIndex = -1;
  if (!FindFirstFrame(gif, transparentIndex)) return false;
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0) return false;
  if (!PictureSizeAllowed(frame.Width, frame.Height)) return false;
  int screenWidth = 0, screenHeight = 0;
  ScreenSize(gif, screenWidth, screenHeight);
  if (!AllocateArgb(out, screenWidth, screenHeight)) return false;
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
        return false;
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

}  // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, ArgbPixels& out) {
  out = ArgbPixels();
  if (size < 6 || std::memcmp(data, "GIF", 3) != 0) return false;
  GifSource source{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&source, ReadFromMemory, &error)};
  if (closer.gif == nullptr) return false;
  if (!ReadFirstFrame(closer.gif, out)) {
    out = ArgbPixels();
    return false;
  }
  return true;
}

bool ReadGifSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  if (size < 6 || std::memcmp(data, "GIF", 3) != 0) return false;
  GifSource source{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&source, ReadFromMemory, &error)};
  if (closer.gif == nullptr) return false;
  // Only a logical screen with a side of 0 needs the first frame's descriptor.
  int transparentIndex = -1;
  if ((closer.gif->SWidth <= 0 || closer.gif->SHeight <= 0) &&
      !FindFirstFrame(closer.gif, transparentIndex)) {
    return false;
  }
  int w = 0, h = 0;
  ScreenSize(closer.gif, w, h);
  if (!PictureSizeAllowed(w, h)) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace tessellon
