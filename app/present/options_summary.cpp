#include "app/present/options_summary.h"

namespace tessellon {
namespace {

std::string FormatPart(const std::optional<StripFormat>& format) {
  if (!format) return "PNG";
  switch (format->encoding) {
    case StripEncoding::kPng:
      return "PNG";
    case StripEncoding::kJpeg:
      return "JPEG " + std::to_string(format->quality);
    case StripEncoding::kWebp:
      return format->lossless ? "WebP 无损" : "WebP " + std::to_string(format->quality);
  }
  return "PNG";
}

const char* LinksPart(LinkFormat links) {
  switch (links) {
    case LinkFormat::kHtml:
      break;
    case LinkFormat::kMarkdown:
      return "Markdown";
    case LinkFormat::kUrl:
      return "网址";
  }
  return "HTML 代码";
}

}  // namespace

std::string PublishOptionsSummary(const std::optional<StripFormat>& format, const CutChoice& cuts,
                                  LinkFormat links, NameMode names) {
  constexpr char kSeparator[] = " · ";
  std::string line = FormatPart(format);
  line += kSeparator;
  line += cuts.mode == CutMode::kSmart ? "智能切割" : "等分切割";
  if (cuts.maxHeight > 0) {
    line += kSeparator;
    line += "最大高度 " + std::to_string(cuts.maxHeight);
  }
  line += kSeparator;
  line += LinksPart(links);
  if (names == NameMode::kContent) {
    line += kSeparator;
    line += "内容指纹";
  }
  return line;
}

}  // namespace tessellon
