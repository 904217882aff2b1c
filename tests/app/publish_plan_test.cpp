// The publish plan and its dry-run text: what a publish of the working picture
// will store, worked out without decoding, cutting or sending anything.

#include "app/publish/publish_plan.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/present/command_messages.h"
#include "app/present/console_text.h"
#include "app/present/plan_description.h"
#include "app/present/publish_text.h"
#include "app/publish/link_format.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/resize_command.h"
#include "codec/encoding.h"
#include "imaging/png_encoder.h"
#include "imaging/smart_cuts.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/drawn_pages.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

const Text kSite = "http://cdn.example.com";

std::string Tail() {
  return "\" border=\"0\" vspace=\"0\" hspace=\"0\" "
         "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
}

// A working picture as a drop of NAME.png, width x height, leaves it; the plan
// reads nothing but these fields.
WorkingPicture Picture(const Text& name, std::int32_t width, std::int32_t height) {
  WorkingPicture picture;
  picture.pictureName = name;
  picture.pictureExtension = ".png";
  picture.sourceWidth = picture.width = width;
  picture.sourceHeight = picture.height = height;
  return picture;
}

// The items of banner.png as they were written before there was a plan: keys,
// links and lines spelled out, the attributes up to their last quote.
PublishItem Whole(std::int32_t width, std::int32_t height, const std::string& attributes) {
  const std::string link = "http://cdn.example.com/banner.png";
  return {0,
          {0, 0, width, height},
          "banner.png",
          link,
          "<img src=\"" + link + "\" " + attributes + Tail()};
}
PublishItem Strip(int index, std::int32_t y, std::int32_t width, std::int32_t height,
                  const std::string& attributes) {
  const std::string key = "banner_" + std::to_string(index) + ".png";
  const std::string link = "http://cdn.example.com/" + key;
  return {
      index, {0, y, width, height}, key, link, "<img src=\"" + link + "\" " + attributes + Tail()};
}

TEST(PublishPlanTest, ItemsKeysLinksAndLines) {
  const std::string w700 = "width=\"700";
  struct Case {
    const char* label;
    std::int32_t width;
    std::int32_t height;
    const char* count;
    bool whole;
    std::vector<PublishItem> items;
  } cases[] = {
      // clang-format off
      {"whole, wide", 640, 1600, "1", true, {Whole(640, 1600, w700)}},
      {"whole, narrow", 300, 400, "1", true, {Whole(300, 400, "width=\"300\" height=\"400")}},
      {"the last strip takes the remainder", 640, 1600, "3", false,
       {Strip(1, 0, 640, 533, w700), Strip(2, 533, 640, 533, w700),
        Strip(3, 1066, 640, 534, w700)}},
      {"strips exactly 500 wide keep their width", 500, 800, "2", false,
       {Strip(1, 0, 500, 400, "width=\"500"), Strip(2, 400, 500, 400, "width=\"500")}},
      {"one row per strip", 20, 3, "3", false,
       {Strip(1, 0, 20, 1, "width=\"20"), Strip(2, 1, 20, 1, "width=\"20"),
        Strip(3, 2, 20, 1, "width=\"20")}},
      // The count is read as typed, like every number field of the window.
      {"leading blanks and trailing letters", 20, 10, " 2px", false,
       {Strip(1, 0, 20, 5, "width=\"20"), Strip(2, 5, 20, 5, "width=\"20")}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const PublishPlan plan = MakePublishPlan(Picture("banner", c.width, c.height), c.count, kSite);
    EXPECT_EQ(plan.width, c.width) << c.label;
    EXPECT_EQ(plan.height, c.height) << c.label;
    EXPECT_EQ(plan.direction, kSliceRows) << c.label;
    EXPECT_EQ(plan.whole, c.whole) << c.label;
    EXPECT_TRUE(plan.refusal.ok()) << c.label;
    EXPECT_EQ(plan.items, c.items) << c.label;
  }
}

// The format changes the lines only: keys, links and rectangles stay those of
// the HTML plan, for strips and for the whole picture alike.
TEST(PublishPlanTest, LinesFollowTheLinkFormat) {
  const std::string strip = "http://cdn.example.com/banner_2.png";
  const std::string whole = "http://cdn.example.com/banner.png";
  struct Case {
    LinkFormat format;
    std::string stripLine;
    std::string wholeLine;
  } cases[] = {
      {LinkFormat::kHtml, "<img src=\"" + strip + "\" width=\"700" + Tail(),
       "<img src=\"" + whole + "\" width=\"700" + Tail()},
      {LinkFormat::kMarkdown, "![](" + strip + ")\r\n", "![](" + whole + ")\r\n"},
      {LinkFormat::kUrl, strip + "\r\n", whole + "\r\n"},
  };
  const WorkingPicture picture = Picture("banner", 640, 1600);
  const PublishPlan html = MakePublishPlan(picture, "3", kSite);
  for (const Case& c : cases) {
    SCOPED_TRACE(LinkFormatName(c.format));
    const PublishPlan strips = MakePublishPlan(picture, "3", kSite, c.format);
    ASSERT_EQ(strips.items.size(), 3u);
    EXPECT_EQ(strips.items[1].line, c.stripLine);
    for (size_t i = 0; i < strips.items.size(); ++i) {
      PublishItem item = strips.items[i];
      item.line = html.items[i].line;
      EXPECT_EQ(item, html.items[i]);
    }
    const PublishPlan one = MakePublishPlan(picture, "1", kSite, c.format);
    ASSERT_EQ(one.items.size(), 1u);
    EXPECT_EQ(one.items[0].line, c.wholeLine);
    EXPECT_EQ(one.items[0].link, whole);
    // The dry run shows the lines in the same format.
    EXPECT_NE(DescribePlan(strips).find(ConsoleText(AnsiToUtf8(c.stripLine))), std::string::npos);
  }
  EXPECT_EQ(PlanRefusalText(MakePublishPlan(picture, "abc", kSite, LinkFormat::kMarkdown).refusal),
            messages::kBadSliceCount);
}

TEST(LinkFormatTest, NamesAndMarkdownThatKeepsTheLinkWhole) {
  for (LinkFormat format : {LinkFormat::kHtml, LinkFormat::kMarkdown, LinkFormat::kUrl}) {
    EXPECT_EQ(LinkFormatFromName(LinkFormatName(format)), format);
  }
  for (const char* name : {"", "HTML", "md", "urls", "html "}) {
    EXPECT_EQ(LinkFormatFromName(name), std::nullopt) << name;
  }
  // A site path with brackets must not end the destination early.
  EXPECT_EQ(MarkdownLine("http://s.cn/a(1)/b<2>\\c.png"),
            "![](http://s.cn/a\\(1\\)/b\\<2\\>\\\\c.png)\r\n");
}

TEST(PublishPlanTest, UnusableCountsGiveTheNoticeAndNoItems) {
  // "1" only exactly; everything else must be a count from 2 to the height.
  for (const char* count : {"", "0", "abc", "-3", " 1", "01", "+1", "1201", "99999999999"}) {
    const PublishPlan plan = MakePublishPlan(Picture("banner", 60, 1200), count, kSite);
    EXPECT_EQ(PlanRefusalText(plan.refusal), messages::kBadSliceCount) << count;
    EXPECT_TRUE(plan.items.empty()) << count;
    EXPECT_EQ(plan.width, 60) << count;  // the size is still known
    EXPECT_EQ(plan.height, 1200) << count;
  }
  // Exactly as many strips as rows still works.
  EXPECT_EQ(MakePublishPlan(Picture("banner", 60, 1200), "1200", kSite).items.size(), 1200u);

  // Nothing dropped, or no picture: strips cannot be cut, but the file still
  // goes up whole when asked, as it always has.
  WorkingPicture nothing;
  EXPECT_EQ(PlanRefusalText(MakePublishPlan(nothing, "3", kSite).refusal),
            messages::kBadSliceCount);
  const PublishPlan whole = MakePublishPlan(Picture("notes", 0, 0), "1", kSite);
  ASSERT_EQ(whole.items.size(), 1u);
  EXPECT_EQ(whole.items[0].line,
            "<img src=\"http://cdn.example.com/notes.png\" width=\"0\" height=\"0" + Tail());
}

TEST(PublishPlanTest, TheSiteIsTrimmedOrRefusedBeforeAnythingIsPlanned) {
  struct Case {
    Text typed;
    const char* link;  // of the whole picture; nullptr when the site is refused
  } cases[] = {
      {"http://cdn.example.com", "http://cdn.example.com/banner.png"},
      {"http://cdn.example.com/", "http://cdn.example.com/banner.png"},
      {"https://cdn.example.com//", "https://cdn.example.com/banner.png"},
      {"https://cdn.example.com/shop/", "https://cdn.example.com/shop/banner.png"},
      {" \thttp://cdn.example.com/\r\n", "http://cdn.example.com/banner.png"},
      {"HTTPS://cdn.example.com", "HTTPS://cdn.example.com/banner.png"},
      {"", nullptr},
      {"  \r\n", nullptr},
      {"cdn.example.com", nullptr},
      {"//cdn.example.com", nullptr},
      {"ftp://cdn.example.com", nullptr},
      {"http://", nullptr},
      {"http:///banner", nullptr},
      {"http://cdn.example.com\r\nX-Evil: 1", nullptr},
      {"http://cdn example.com", nullptr},
      {"http://cdn.example.com/?v=2", nullptr},
      {"http://cdn.example.com/#top", nullptr},
  };
  for (const Case& c : cases) {
    for (const char* count : {"1", "3", "abc"}) {
      const PublishPlan plan = MakePublishPlan(Picture("banner", 640, 1600), count, c.typed);
      if (c.link == nullptr) {
        EXPECT_EQ(PlanRefusalText(plan.refusal), messages::kBadSiteAddress)
            << c.typed << " " << count;
        EXPECT_TRUE(plan.items.empty()) << c.typed;
      } else if (std::string(count) == "1") {
        ASSERT_EQ(plan.items.size(), 1u) << c.typed;
        EXPECT_EQ(plan.items[0].link, c.link) << c.typed;
        EXPECT_EQ(plan.items[0].line.rfind(std::string("<img src=\"") + c.link + "\"", 0), 0u)
            << c.typed;
      }
    }
  }
}

TEST(PublishPlanTest, ChineseNamesKeepTheirKeysAndLinkAsUtf8) {
  // "商品 图_新" in code page 936: keys stay in it, links carry its UTF-8 bytes.
  const Text name = "\xC9\xCC\xC6\xB7 \xCD\xBC_\xD0\xC2";
  const std::string link = "http://cdn.example.com/%E5%95%86%E5%93%81%20%E5%9B%BE%5F%E6%96%B0";
  const PublishPlan strips = MakePublishPlan(Picture(name, 40, 1200), "2", kSite);
  ASSERT_EQ(strips.items.size(), 2u);
  EXPECT_EQ(strips.items[1].key, name + "_2.png");
  EXPECT_EQ(strips.items[1].link, link + "_2.png");
  EXPECT_EQ(strips.items[1].line, "<img src=\"" + link + "_2.png\" width=\"40" + Tail());

  const PublishPlan whole = MakePublishPlan(Picture(name, 40, 1200), "1", kSite);
  ASSERT_EQ(whole.items.size(), 1u);
  EXPECT_EQ(whole.items[0].key, name + ".png");
  EXPECT_EQ(whole.items[0].link, link + ".png");
}

TEST(PublishPlanTest, AResizedPictureIsPlannedAtItsNewSize) {
  TemporaryFolder dir;
  const fs::path file = testing::WritePicture(dir.path() / "shoe.jpg", testing::MakePng(800, 1200));
  DropOutcome dropped = DropPicture({file}, dir.path() / "temp");
  ASSERT_TRUE(dropped.picture);
  WorkingPicture picture = std::move(*dropped.picture);
  EXPECT_EQ(MakePublishPlan(picture, "1", kSite).items[0].source, (StripRect{0, 0, 800, 1200}));

  ASSERT_TRUE(
      ResizeWorkingPicture(picture, ResizeMode::kFree, "320", "1000", dir.path() / "temp").resized);
  const PublishPlan whole = MakePublishPlan(picture, "1", kSite);
  EXPECT_EQ(whole.width, 320);
  EXPECT_EQ(whole.height, 1000);
  EXPECT_EQ(whole.items[0].line,
            "<img src=\"http://cdn.example.com/shoe.jpg\" width=\"320\" height=\"1000" + Tail());
  const PublishPlan strips = MakePublishPlan(picture, "3", kSite);
  ASSERT_EQ(strips.items.size(), 3u);
  EXPECT_EQ(strips.items[2].source, (StripRect{0, 666, 320, 334}));
  EXPECT_EQ(strips.items[2].key, "shoe_3.jpg");
  // More strips than the resized picture has rows, though the dropped one had them.
  EXPECT_EQ(PlanRefusalText(MakePublishPlan(picture, "1100", kSite).refusal),
            messages::kBadSliceCount);
}

// A largest strip height decides the count, whatever the field holds; a
// picture that fits goes up whole.
TEST(PublishPlanTest, AMaxHeightGivesTheFewestStripsThatFit) {
  struct Case {
    std::int32_t height, maxHeight;
    std::size_t items;
  };
  const Case cases[] = {{20000, 500, 40}, {20000, 800, 25}, {20001, 500, 42},
                        {1200, 1200, 1},  {1200, 5000, 1},  {1201, 1200, 2}};
  for (const Case& c : cases) {
    for (CutMode mode : {CutMode::kEqual, CutMode::kSmart}) {
      const PublishPlan plan = MakePublishPlan(Picture("page", 790, c.height), "not a count", kSite,
                                               LinkFormat::kHtml, {mode, c.maxHeight});
      const std::string what = std::to_string(c.height) + " / " + std::to_string(c.maxHeight);
      ASSERT_EQ(plan.items.size(), c.items) << what;
      EXPECT_EQ(plan.whole, c.items == 1) << what;
      for (const PublishItem& item : plan.items) EXPECT_LE(item.source.height, c.maxHeight);
      EXPECT_EQ(CountForMaxHeight(Picture("page", 790, c.height), c.maxHeight),
                static_cast<int>(c.items));
    }
  }
  EXPECT_EQ(
      PlanRefusalText(
          MakePublishPlan(Picture("page", 0, 0), "3", kSite, LinkFormat::kHtml, {{}, 500}).refusal),
      messages::kBadSliceCount);
  EXPECT_EQ(CutModeFromName("smart"), CutMode::kSmart);
  EXPECT_EQ(CutModeFromName("equal"), CutMode::kEqual);
  EXPECT_EQ(CutModeFromName("Smart"), std::nullopt);
}

// Smart cuts are chosen from the picture's own rows, once per picture: the plan
// spares the text lines, its description shows those rows, and a resize makes
// the next plan look at the new rows.
TEST(PublishPlanTest, SmartCutsComeFromThePicturesRowsProfiledOnce) {
  WorkingPicture picture = Picture("page", 320, 3000);
  picture.data = EncodePng(testing::DrawTextPage(320, 3000));
  const CutChoice smart{CutMode::kSmart, 0};
  const PublishPlan plan = MakePublishPlan(picture, "13", kSite, LinkFormat::kHtml, smart);
  ASSERT_TRUE(picture.cutProfile);
  const CutProfile* kept = picture.cutProfile.get();
  ASSERT_EQ(plan.items.size(), 13u);
  EXPECT_EQ(plan.items[0].key, "page_1.png");
  std::string rows;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const StripRect& r = plan.items[i].source;
    EXPECT_FALSE(testing::InTextLine(r.y - 1) && testing::InTextLine(r.y)) << r.y;
    rows += "page_" + std::to_string(i + 1) + ".png\t" + std::to_string(r.y) + "\t" +
            std::to_string(r.height) + "\n";
  }
  EXPECT_NE(plan.items[1].source, StripLayout(320, 3000, 13, kSliceRows)[1]);
  EXPECT_EQ(DescribePlan(plan).substr(0, rows.size()), rows);

  // Typed again: the same rows, from the profile already there.
  EXPECT_EQ(MakePublishPlan(picture, "13", kSite, LinkFormat::kHtml, smart).items, plan.items);
  EXPECT_EQ(picture.cutProfile.get(), kept);

  // Equal cuts are the same as before smart cuts existed.
  EXPECT_EQ(MakePublishPlan(picture, "13", kSite, LinkFormat::kHtml, {}).items,
            MakePublishPlan(picture, "13", kSite).items);
  EXPECT_EQ(MakePublishPlan(picture, "13", kSite).items[1].source,
            StripLayout(320, 3000, 13, kSliceRows)[1]);

  // Bytes that do not decode give the equal cuts; the upload reports them.
  WorkingPicture broken = Picture("page", 320, 3000);
  broken.data = Bytes{'n', 'o', 't'};
  EXPECT_EQ(MakePublishPlan(broken, "13", kSite, LinkFormat::kHtml, smart).items,
            MakePublishPlan(broken, "13", kSite).items);
}

TEST(PublishPlanTest, AResizeDropsTheProfileOfTheRowsItReplaced) {
  TemporaryFolder dir;
  const fs::path file = dir.path() / "page.png";
  {
    std::ofstream out(file, std::ios::binary);
    const Bytes png = EncodePng(testing::DrawTextPage(320, 3000));
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  DropOutcome dropped = DropPicture({file}, dir.path() / "temp");
  ASSERT_TRUE(dropped.picture);
  WorkingPicture picture = std::move(*dropped.picture);
  const CutChoice smart{CutMode::kSmart, 0};
  MakePublishPlan(picture, "5", kSite, LinkFormat::kHtml, smart);
  ASSERT_TRUE(picture.cutProfile);
  EXPECT_EQ(picture.cutProfile->height, 3000);
  ASSERT_TRUE(
      ResizeWorkingPicture(picture, ResizeMode::kFree, "160", "1500", dir.path() / "temp").resized);
  EXPECT_FALSE(picture.cutProfile);
  const PublishPlan plan = MakePublishPlan(picture, "5", kSite, LinkFormat::kHtml, smart);
  ASSERT_TRUE(picture.cutProfile);
  EXPECT_EQ(picture.cutProfile->height, 1500);
  EXPECT_TRUE(StripsTilePicture({plan.items[0].source, plan.items[1].source, plan.items[2].source,
                                 plan.items[3].source, plan.items[4].source},
                                160, 1500, kSliceRows));
}

TEST(PlanDescriptionTest, ItemsThenTheLinesThePublishPrints) {
  const std::string line =
      "\" width=\"700\" border=\"0\" vspace=\"0\" hspace=\"0\" "
      "style=\"display:block;max-width:100%;height:auto\"/>\n";
  EXPECT_EQ(DescribePlan(MakePublishPlan(Picture("banner", 640, 1600), "3", kSite)),
            "banner_1.png\t0\t533\n"
            "banner_2.png\t533\t533\n"
            "banner_3.png\t1066\t534\n"
            "<img src=\"http://cdn.example.com/banner_1.png" +
                line + "<img src=\"http://cdn.example.com/banner_2.png" + line +
                "<img src=\"http://cdn.example.com/banner_3.png" + line);
  EXPECT_EQ(DescribePlan(MakePublishPlan(Picture("banner", 640, 1600), "1", kSite)),
            "banner.png\t0\t1600\n"
            "<img src=\"http://cdn.example.com/banner.png" +
                line);
}

TEST(PlanDescriptionTest, ChineseKeysAreUtf8AndNoticesAreShownAsTheyArePrinted) {
  const Text name = "\xC9\xCC\xC6\xB7 \xCD\xBC_\xD0\xC2";
  const std::string text = DescribePlan(MakePublishPlan(Picture(name, 40, 1200), "2", kSite));
  EXPECT_EQ(text.substr(0, text.find('<')),
            "商品 图_新_1.png\t0\t600\n"
            "商品 图_新_2.png\t600\t600\n");

  EXPECT_EQ(
      DescribePlan(MakePublishPlan(Picture("banner", 60, 1200), "abc", kSite)),
      "\n========= 操作信息 ===========\n*分割数无效：请填1（整张上传），或填不大于图片高度的2"
      "以上的整数。没有上传任何图片。\n");
}

TEST(PlanDescriptionTest, StripsSideBySideShowColumns) {
  PublishPlan plan;
  plan.width = 90;
  plan.height = 40;
  plan.direction = kSliceColumns;
  plan.items = {{1, {0, 0, 45, 40}, "a_1.png", "s/a_1.png", "L1\r\n"},
                {2, {45, 0, 45, 40}, "a_2.png", "s/a_2.png", "L2\r\n"}};
  EXPECT_EQ(DescribePlan(plan), "a_1.png\t0\t45\na_2.png\t45\t45\nL1\nL2\n");
}

}  // namespace
}  // namespace tessellon
