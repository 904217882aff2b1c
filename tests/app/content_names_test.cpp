// Content names: the fingerprint of an object's bytes in its key, link and
// line; the pattern a plan holds until the bytes are known, and what the
// dry run shows of it.

#include "app/publish/content_names.h"

#include <gtest/gtest.h>

#include "app/present/plan_description.h"
#include "app/publish/name_mode.h"
#include "app/publish/publish_plan.h"
#include "codec/encoding.h"

namespace tessellon {
namespace {

const Text kSite = "http://cdn.example.com";

std::string Tail() {
  return "\" border=\"0\" vspace=\"0\" hspace=\"0\" "
         "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
}

WorkingPicture Picture(const Text& name, const Text& extension, std::int32_t width,
                       std::int32_t height) {
  WorkingPicture picture;
  picture.pictureName = name;
  picture.pictureExtension = extension;
  picture.sourceWidth = picture.width = width;
  picture.sourceHeight = picture.height = height;
  return picture;
}

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ContentNamesTest, TheFingerprintIsTheFirstEightHexDigitsOfTheSha1) {
  EXPECT_EQ(ContentFingerprint(Of("abc")), "a9993e36");  // a9993e364706816aba3e...
  EXPECT_EQ(ContentFingerprint(Bytes()), "da39a3ee");    // da39a3ee5e6b4b0d3255...
  EXPECT_EQ(ContentFingerprint(Of("The quick brown fox jumps over the lazy dog")), "2fd4e1c6");
}

TEST(ContentNamesTest, ModesByName) {
  EXPECT_EQ(NameModeFromName("original"), NameMode::kOriginal);
  EXPECT_EQ(NameModeFromName("content"), NameMode::kContent);
  for (const char* unknown : {"", "Content", "sha1", "content "}) {
    EXPECT_EQ(NameModeFromName(unknown), std::nullopt) << unknown;
  }
  EXPECT_STREQ(NameModeName(NameMode::kContent), "content");
  EXPECT_STREQ(NameModeName(NameMode::kOriginal), "original");
}

// Each item's key, link and line hold the pattern until the bytes are known;
// settled for the bytes "abc" they hold its fingerprint, a9993e36, before the
// extension the plan chose, and the line is the one written for that link.
TEST(ContentNamesTest, KeysLinksAndLinesBeforeAndAfterTheBytesAreKnown) {
  const std::string w700 = "width=\"700";
  const StripFormat webp{StripEncoding::kWebp, 80, false};
  struct Case {
    const char* label;
    WorkingPicture picture;
    std::string count;
    std::optional<StripFormat> format;
    LinkFormat links;
    std::size_t item;
    const char* patternKey;
    const char* key;
    std::string link;
    std::string line;
  } cases[] = {
      {"a strip, the picture's extension", Picture("banner", ".png", 640, 1600), "3", std::nullopt,
       LinkFormat::kHtml, 1, "banner_2-????????.png", "banner_2-a9993e36.png",
       "http://cdn.example.com/banner_2-a9993e36.png",
       "<img src=\"http://cdn.example.com/banner_2-a9993e36.png\" " + w700 + Tail()},
      {"a strip, a chosen format's extension", Picture("banner", ".jpg", 640, 1600), "8", webp,
       LinkFormat::kHtml, 7, "banner_8-????????.webp", "banner_8-a9993e36.webp",
       "http://cdn.example.com/banner_8-a9993e36.webp",
       "<img src=\"http://cdn.example.com/banner_8-a9993e36.webp\" " + w700 + Tail()},
      {"the whole picture as it is", Picture("photo", ".jpeg", 300, 400), "1", std::nullopt,
       LinkFormat::kHtml, 0, "photo-????????.jpeg", "photo-a9993e36.jpeg",
       "http://cdn.example.com/photo-a9993e36.jpeg",
       "<img src=\"http://cdn.example.com/photo-a9993e36.jpeg\" width=\"300\" height=\"400" +
           Tail()},
      {"the whole picture in a format, Markdown", Picture("photo", ".jpeg", 900, 400), "1", webp,
       LinkFormat::kMarkdown, 0, "photo-????????.webp", "photo-a9993e36.webp",
       "http://cdn.example.com/photo-a9993e36.webp",
       "![](http://cdn.example.com/photo-a9993e36.webp)\r\n"},
      {"no extension, bare links", Picture("scan", "", 640, 1600), "2", std::nullopt,
       LinkFormat::kUrl, 0, "scan_1-????????", "scan_1-a9993e36",
       "http://cdn.example.com/scan_1-a9993e36", "http://cdn.example.com/scan_1-a9993e36\r\n"},
      // A name that holds the pattern itself keeps it: only the place before
      // the extension is the fingerprint's. Links percent-encode the name.
      {"a name holding the pattern", Picture("a-????????", ".png", 300, 400), "1", std::nullopt,
       LinkFormat::kUrl, 0,
       "a-????????"
       "-????????.png",
       "a-????????"
       "-a9993e36.png",
       "http://cdn.example.com/a-%3F%3F%3F%3F%3F%3F%3F%3F-a9993e36.png",
       "http://cdn.example.com/a-%3F%3F%3F%3F%3F%3F%3F%3F-a9993e36.png\r\n"},
      {"an extension with characters links encode", Picture("x", ".p&g", 640, 1600), "2",
       std::nullopt, LinkFormat::kHtml, 1, "x_2-????????.p&g", "x_2-a9993e36.p&g",
       "http://cdn.example.com/x_2-a9993e36.p%26g",
       "<img src=\"http://cdn.example.com/x_2-a9993e36.p%26g\" " + w700 + Tail()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PublishPlan plan =
        MakePublishPlan(c.picture, c.count, kSite, c.links, {}, c.format, NameMode::kContent);
    ASSERT_TRUE(plan.refusal.ok());
    ASSERT_LT(c.item, plan.items.size());
    EXPECT_EQ(plan.names, NameMode::kContent);
    const PublishItem& planned = plan.items[c.item];
    EXPECT_EQ(planned.key, c.patternKey);
    const PublishItem settled = SettleContentName(plan, planned, Of("abc"));
    EXPECT_EQ(settled.index, planned.index);
    EXPECT_EQ(settled.source, planned.source);
    EXPECT_EQ(settled.key, c.key);
    EXPECT_EQ(settled.link, c.link);
    EXPECT_EQ(settled.line, c.line);
    // Settled, the pattern is gone; settling again changes nothing.
    EXPECT_EQ(SettleContentName(plan, settled, Of("other")), settled);
  }
}

// Original names are today's, and settling leaves them alone; the same plan
// with content names differs only by the fingerprint's place.
TEST(ContentNamesTest, OriginalNamesAreLeftAsTheyAre) {
  const WorkingPicture picture = Picture("banner", ".png", 640, 1600);
  const PublishPlan original = MakePublishPlan(picture, "3", kSite);
  EXPECT_EQ(original.names, NameMode::kOriginal);
  EXPECT_EQ(original.items[2].key, "banner_3.png");
  EXPECT_EQ(SettleContentName(original, original.items[2], Of("abc")), original.items[2]);

  const PublishPlan content =
      MakePublishPlan(picture, "3", kSite, LinkFormat::kHtml, {}, std::nullopt, NameMode::kContent);
  ASSERT_EQ(content.items.size(), original.items.size());
  for (std::size_t i = 0; i < content.items.size(); ++i) {
    EXPECT_EQ(content.items[i].source, original.items[i].source);
  }
}

// The dry run encodes nothing, so it shows the fingerprint's place.
TEST(ContentNamesTest, TheDryRunShowsThePattern) {
  const PublishPlan plan = MakePublishPlan(Picture("banner", ".png", 400, 1000), "2", kSite,
                                           LinkFormat::kUrl, {}, std::nullopt, NameMode::kContent);
  EXPECT_EQ(DescribePlan(plan),
            "banner_1-????????.png\t0\t500\n"
            "banner_2-????????.png\t500\t500\n"
            "http://cdn.example.com/banner_1-????????.png\n"
            "http://cdn.example.com/banner_2-????????.png\n");
}

}  // namespace
}  // namespace tessellon
