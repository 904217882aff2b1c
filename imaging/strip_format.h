// StripFormat: the file format strips are encoded in, and what goes with it.
//
// PNG (lossless, as the slicer has always written), JPEG through libjpeg-turbo
// (quality 1-100, alpha laid over white) or WebP through libwebp (lossy at a
// quality, or lossless; alpha kept). The slicer, the publish plan (keys take
// the format's extension) and the uploads (the MIME type of the bytes) read
// it. Plain values and stateless routines, safe on any thread.

#ifndef TESSELLON_IMAGING_STRIP_FORMAT_H_
#define TESSELLON_IMAGING_STRIP_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/text.h"
#include "imaging/argb_pixels.h"

namespace tessellon {

struct PngCodingShare;

enum class StripEncoding { kPng, kJpeg, kWebp };

inline constexpr int kDefaultStripQuality = 85;

struct StripFormat {
  StripEncoding encoding = StripEncoding::kPng;
  int quality = kDefaultStripQuality;  // 1-100: JPEG, and WebP unless lossless
  bool lossless = false;               // WebP only: every pixel kept
  bool operator==(const StripFormat&) const = default;
};

// `picture` encoded in `format`: PNG exactly as EncodePng writes it by
// default; JPEG with its alpha laid over white; WebP with its alpha kept (lossy
// WebP may change the colour under fully transparent pixels of `picture`, as
// EncodeWebp says). The quality is clamped to 1-100. Empty Bytes for an empty
// picture, a side too long for the format (JPEG 65500, WebP 16383) or a failed
// encoding.
// A `share` of a memo the strips of one picture share makes their PNG codings
// cheaper (png_coding_choice.h); other formats ignore it.
Bytes EncodeStrip(const ArgbPixels& picture, const StripFormat& format);
Bytes EncodeStrip(const ArgbPixels& picture, const StripFormat& format,
                  const PngCodingShare& share);

// The longest side a file in `format` may have: 65500 for JPEG, 16383 for
// WebP; PNG has no bound of its own.
int LongestStripSide(const StripFormat& format);

// The format's name as options spell it ("png", "jpeg", "webp"), and back
// ("jpg" is taken too, any case); nothing for another name.
const char* StripEncodingName(StripEncoding encoding);
std::optional<StripEncoding> StripEncodingFromName(const std::string& name);

// The extension of a file in `format`, dot included: ".png", ".jpg", ".webp".
const char* StripExtension(const StripFormat& format);

// The MIME type of a file in `format`: "image/png", "image/jpeg", "image/webp".
const char* StripMimeType(const StripFormat& format);

// The MIME type the first bytes of a picture file announce (BMP, GIF, JPEG,
// PNG, TIFF or WebP); the empty text for anything else.
Text SniffedMimeType(const std::uint8_t* data, std::size_t size);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_STRIP_FORMAT_H_
