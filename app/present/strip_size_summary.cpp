#include "app/present/strip_size_summary.h"

#include <cstdio>

namespace tessellon {
namespace {

const char* ShownFormatName(const StripFormat& format) {
  switch (format.encoding) {
    case StripEncoding::kJpeg:
      return "JPEG";
    case StripEncoding::kWebp:
      return format.lossless ? "WebP 无损" : "WebP";
    case StripEncoding::kPng:
      break;
  }
  return "PNG";
}

}  // namespace

std::string Megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string ShownSize(std::int64_t bytes) {
  if (bytes >= 1000000) return Megabytes(bytes) + " MB";
  char text[32];
  std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 999) / 1000));
  return text;
}

std::string StripSizeSummary(int count, std::int64_t bytes,
                             const std::optional<StripFormat>& format, const StripSample& sample) {
  std::string line = "共 " + std::to_string(count) + " 张";
  const bool png = !format || format->encoding == StripEncoding::kPng;
  if (!png) line += std::string(" ") + ShownFormatName(*format);
  line += "，" + ShownSize(bytes);
  if (!png && sample.index >= 0 && sample.pngBytes > 0) {
    // One strip's ratio stands for all of them: an estimate, and said so.
    const long long percent = (sample.bytes * 100 + sample.pngBytes / 2) / sample.pngBytes;
    line += "，约为 PNG 的 " + std::to_string(percent) + "%（按第 " +
            std::to_string(sample.index + 1) + " 张估算）";
  }
  return line + "\r\n";
}

}  // namespace tessellon
