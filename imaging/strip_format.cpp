/*
 * Turns a StripFormat into the matching encoder call, longest allowed side, option name, file
 * extension and MIME type, and names the MIME type of picture bytes. Each switch returns for JPEG
 * and WebP and breaks on kPng, so the PNG answer is the statement after the switch, which any
 * other enum value also reaches.
 */
#include "imaging/strip_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "imaging/picture_codecs.h"
#include "imaging/png_coding_choice.h"
#include "imaging/png_encoder.h"

namespace tessellon {

Bytes EncodeStrip(const ArgbPixels& picture, const StripFormat& format) {
  // A default-constructed share, so this strip's PNG coding takes nothing from other strips.
  return EncodeStrip(picture, format, PngCodingShare());
}

Bytes EncodeStrip(const ArgbPixels& picture, const StripFormat& format,
                  const PngCodingShare& share) {
  if (picture.IsEmpty()) return {};
  // Out-of-range qualities are pulled in, e.g. 0 becomes 1 and 150 becomes 100.
  const int quality = std::clamp(format.quality, 1, 100);
  switch (format.encoding) {
    case StripEncoding::kJpeg:
      return EncodeJpeg(picture, quality);
    case StripEncoding::kWebp:
      return EncodeWebp(picture, quality, format.lossless);
    case StripEncoding::kPng:
      break;
  }
  // PNG ignores quality and lossless and always uses DefaultPngOptions.
  return EncodePng(picture, DefaultPngOptions(), share);
}

int LongestStripSide(const StripFormat& format) {
  switch (format.encoding) {
    case StripEncoding::kJpeg:
      return 65500;
    case StripEncoding::kWebp:
      return 16383;
    case StripEncoding::kPng:
      break;
  }
  // The int maximum means this bound never limits a PNG strip.
  return std::numeric_limits<int>::max();
}

const char* StripEncodingName(StripEncoding encoding) {
  switch (encoding) {
    case StripEncoding::kJpeg:
      return "jpeg";
    case StripEncoding::kWebp:
      return "webp";
    case StripEncoding::kPng:
      break;
  }
  return "png";
}

std::optional<StripEncoding> StripEncodingFromName(const std::string& name) {
  std::string lower = name;
  // The unsigned char cast keeps negative chars out of tolower, where they are undefined; "JPG"
  // thus matches kJpeg.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "png") return StripEncoding::kPng;
  if (lower == "jpeg" || lower == "jpg") return StripEncoding::kJpeg;
  if (lower == "webp") return StripEncoding::kWebp;
  return std::nullopt;
}

const char* StripExtension(const StripFormat& format) {
  switch (format.encoding) {
    case StripEncoding::kJpeg:
      return ".jpg";
    case StripEncoding::kWebp:
      return ".webp";
    case StripEncoding::kPng:
      break;
  }
  return ".png";
}

const char* StripMimeType(const StripFormat& format) {
  switch (format.encoding) {
    case StripEncoding::kJpeg:
      return "image/jpeg";
    case StripEncoding::kWebp:
      return "image/webp";
    case StripEncoding::kPng:
      break;
  }
  return "image/png";
}

Text SniffedMimeType(const std::uint8_t* data, std::size_t size) {
  // WebP is not decoded here, but a WebP file is still sent as what it is.
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return "image/webp";
  }
  switch (SniffPictureFormat(data, size)) {
    case PictureFormat::kBmp:
      return "image/bmp";
    case PictureFormat::kGif:
      return "image/gif";
    case PictureFormat::kJpeg:
      return "image/jpeg";
    case PictureFormat::kPng:
      return "image/png";
    case PictureFormat::kTiff:
      return "image/tiff";
    case PictureFormat::kUnknown:
      break;
  }
  // An empty Text marks bytes of no known picture format.
  return Text();
}

}  // namespace tessellon
