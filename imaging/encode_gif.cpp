// The GIF encoder through giflib: one frame with a global colour table of 256
// entries. Pictures of at most 256 colours keep them exactly; others take the
// nearest colours of a 6 x 6 x 6 cube, without dithering. Pixels with alpha below
// 128 become the transparent entry; alpha is otherwise dropped.

#include <gif_lib.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "imaging/picture_codecs.h"

namespace tessellon {

namespace {

// giflib's output callback: UserData holds the Bytes passed to EGifOpen, each block is appended to
// it, and returning `count` tells giflib the whole block was written.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// Only the alpha byte counts: 0x7F...... is transparent, 0x80...... is opaque, and the colour bits
// of a transparent pixel are ignored.
bool IsTransparent(std::uint32_t argb) { return (argb >> 24) < 128; }

// Fills `palette` and `indexes`; returns the transparent index or -1.
int ChooseColours(const ArgbPixels& picture, std::vector<GifColorType>& palette,
                  std::vector<GifPixelType>& indexes) {
  std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
  const std::uint32_t* pixels = picture.pixels.get();
  indexes.resize(count);
  bool anyTransparent = false;
  std::unordered_map<std::uint32_t, int> exact;
  bool fits = true;
  // Transparent pixels take no slot here; the scan stops as soon as a 257th distinct opaque colour
  // is met.
  for (std::size_t i = 0; i < count && fits; ++i) {
    if (IsTransparent(pixels[i])) {
      anyTransparent = true;
      continue;
    }
    std::uint32_t rgb = pixels[i] & 0xFFFFFF;
    if (exact.count(rgb) == 0) {
      if (exact.size() >= 256) fits = false;
      // The index is the map size before insertion, so colours get 0, 1, 2... in the order they
      // first appear.
      exact.emplace(rgb, static_cast<int>(exact.size()));
    }
  }
  // 256 opaque colours plus transparency would need 257 entries, so that case also falls back to
  // the cube.
  if (fits && exact.size() + (anyTransparent ? 1 : 0) > 256) fits = false;

  // The table always has 256 entries to match the 8-bit colour resolution given to
  // EGifPutScreenDesc; unused entries stay black.
  palette.assign(256, GifColorType{0, 0, 0});
  int transparent = -1;
  if (fits) {
    for (const auto& [rgb, index] : exact) {
      palette[index] =
          GifColorType{static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                       static_cast<GifByteType>(rgb)};
    }
    // The transparent entry is the first index after the exact colours, e.g. 3 when the picture
    // has 3 opaque colours.
    if (anyTransparent) transparent = static_cast<int>(exact.size());
    for (std::size_t i = 0; i < count; ++i) {
      indexes[i] = static_cast<GifPixelType>(
          IsTransparent(pixels[i]) ? transparent : exact[pixels[i] & 0xFFFFFF]);
    }
    return transparent;
  }
  // Entry r*36 + g*6 + b holds levels 0, 51, ..., 255 per channel; entries 216 to 255 stay black,
  // and 216 serves as the transparent index.
  for (int i = 0; i < 216; ++i) {
    palette[i] = GifColorType{static_cast<GifByteType>(51 * (i / 36)),
                              static_cast<GifByteType>(51 * (i / 6 % 6)),
                              static_cast<GifByteType>(51 * (i % 6))};
  }
  transparent = anyTransparent ? 216 : -1;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t p = pixels[i];
    if (IsTransparent(p)) {
      indexes[i] = static_cast<GifPixelType>(transparent);
      continue;
    }
    // Each channel is rounded to the nearest of the six levels: 200 gives (200+25)/51 = 4, which
    // is 204.
    int r = (((p >> 16) & 0xFF) + 25) / 51, g = (((p >> 8) & 0xFF) + 25) / 51,
        b = ((p & 0xFF) + 25) / 51;
    indexes[i] = static_cast<GifPixelType>(r * 36 + g * 6 + b);
  }
  return transparent;
}

}  // namespace

Bytes EncodeGif(const ArgbPixels& picture) {
  // GIF stores the screen and image sizes in 16-bit fields.
  if (picture.IsEmpty() || picture.width > 65535 || picture.height > 65535) return {};
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indexes;
  int transparent = ChooseColours(picture, colours, indexes);

  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  if (gif == nullptr) return {};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = map != nullptr;
  // Selects GIF89a, which the graphics control extension below requires.
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) != GIF_ERROR;
  if (ok && transparent >= 0) {
    // Graphics control block: flag 1 marks the last byte as the transparent index, with no delay.
    GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
  }
  ok =
      ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < picture.height; ++y) {
    ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * picture.width,
                     picture.width) != GIF_ERROR;
  }
  // The file is closed even after a failure, so giflib's state is released; a close error discards
  // the output too.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  GifFreeMapObject(map);
  return ok ? out : Bytes();
}

}  // namespace tessellon
