// The WebP encoder through libwebp: lossy at a quality, or lossless; the
// alpha channel is kept either way (lossy WebP stores it losslessly beside
// the colours).

#include <webp/encode.h>

#include <vector>

#include "imaging/picture_codecs.h"

namespace tessellon {

Bytes EncodeWebp(const ArgbPixels& picture, int quality, bool lossless) {
  if (picture.IsEmpty() || picture.width > WEBP_MAX_DIMENSION ||
      picture.height > WEBP_MAX_DIMENSION) {
    return {};
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) return {};
  config.quality = static_cast<float>(quality);
  if (lossless) {
    // Level 6 of 9 (as cwebp -lossless): within a few percent of the
    // smallest files at a fraction of the slowest level's time.
    if (!WebPConfigLosslessPreset(&config, 6)) return {};
    // Keep the colour under fully transparent pixels too: lossless means
    // every pixel comes back as it was.
    config.exact = 1;
  } else {
    config.method = 4;  // libwebp's default balance of speed and size
  }
  if (!WebPValidateConfig(&config)) return {};

  WebPPicture source;
  if (!WebPPictureInit(&source)) return {};
  source.use_argb = 1;
  source.width = picture.width;
  source.height = picture.height;
  // The pixels are 0xAARRGGBB words, which is libwebp's own ARGB layout: the
  // picture is handed over in place, without a copy. Lossy encoding (exact = 0)
  // flattens the colour under fully transparent pixels, which shows nowhere and
  // makes the file smaller; older libwebp releases do so in these pixels
  // before converting them (current ones in their own YUV copy), so callers
  // must not count on the colour there surviving. Lossless keeps every pixel.
  source.argb = picture.pixels.get();
  source.argb_stride = picture.width;

  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  source.writer = WebPMemoryWrite;
  source.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &source) != 0;
  // source.argb is ours: nothing of the picture is freed but what libwebp made.
  source.argb = nullptr;
  WebPPictureFree(&source);
  Bytes bytes;
  if (encoded) bytes.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  return bytes;
}

}  // namespace tessellon
