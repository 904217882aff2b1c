// The window's line of the options in force, for each format, cut mode,
// largest height and link format.

#include "app/present/options_summary.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(OptionsSummaryTest, NamesEachOptionInForce) {
  const struct {
    std::optional<StripFormat> format;
    CutChoice cuts;
    LinkFormat links;
    const char* line;
  } cases[] = {
      // The defaults: no format chosen writes PNG strips.
      {std::nullopt, {}, LinkFormat::kHtml, "PNG · 等分切割 · HTML 代码"},
      {StripFormat{StripEncoding::kPng, 85, false},
       {CutMode::kSmart, 1200},
       LinkFormat::kHtml,
       "PNG · 智能切割 · 最大高度 1200 · HTML 代码"},
      // The quality where it applies; lossless WebP has none.
      {StripFormat{StripEncoding::kJpeg, 70, false},
       {},
       LinkFormat::kMarkdown,
       "JPEG 70 · 等分切割 · Markdown"},
      {StripFormat{StripEncoding::kWebp, 100, false},
       {CutMode::kEqual, 800},
       LinkFormat::kUrl,
       "WebP 100 · 等分切割 · 最大高度 800 · 网址"},
      {StripFormat{StripEncoding::kWebp, 60, true},
       {CutMode::kSmart, 0},
       LinkFormat::kMarkdown,
       "WebP 无损 · 智能切割 · Markdown"},
      // A PNG's quality means nothing and is not shown.
      {StripFormat{StripEncoding::kPng, 10, true}, {}, LinkFormat::kUrl, "PNG · 等分切割 · 网址"},
      // A height below 1 is no limit.
      {std::nullopt, {CutMode::kEqual, -5}, LinkFormat::kHtml, "PNG · 等分切割 · HTML 代码"},
      {std::nullopt,
       {CutMode::kEqual, 134217728},
       LinkFormat::kHtml,
       "PNG · 等分切割 · 最大高度 134217728 · HTML 代码"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PublishOptionsSummary(c.format, c.cuts, c.links), c.line);
  }
  // Content names come last; original ones, the usual, add nothing.
  EXPECT_EQ(PublishOptionsSummary(std::nullopt, {}, LinkFormat::kHtml, NameMode::kContent),
            "PNG · 等分切割 · HTML 代码 · 内容指纹");
  EXPECT_EQ(PublishOptionsSummary(std::nullopt, {}, LinkFormat::kHtml, NameMode::kOriginal),
            "PNG · 等分切割 · HTML 代码");
}

}  // namespace
}  // namespace tessellon
