// Where a preview of the cuts draws the picture, its cut lines and the strip
// numbers, for plans as the window makes them.

#include "app/publish/cut_preview_geometry.h"

#include <gtest/gtest.h>

#include "app/publish/publish_plan.h"

namespace tessellon {
namespace {

const Text kSite = "http://cdn.example.com";

PublishPlan Plan(std::int32_t width, std::int32_t height, const std::string& count) {
  WorkingPicture picture;
  picture.pictureName = "page";
  picture.pictureExtension = ".png";
  picture.width = picture.sourceWidth = width;
  picture.height = picture.sourceHeight = height;
  return MakePublishPlan(picture, count, kSite);
}

std::vector<LabelSize> Labels(std::size_t count, int width, int height) {
  return std::vector<LabelSize>(count, LabelSize{width, height});
}

TEST(CutPreviewGeometryTest, PictureIsFittedKeepingItsRatioAndCentred) {
  const struct {
    int width, height, boxWidth, boxHeight;
    PreviewRect expected;
  } cases[] = {
      {100, 1000, 285, 160, {134, 0, 16, 160}},   // a long page: a narrow column
      {790, 6000, 285, 160, {132, 0, 21, 160}},   // 21.07 rounds down
      {1500, 60000, 285, 160, {140, 0, 4, 160}},  // 4 pixels wide
      {1000, 100, 285, 160, {0, 65, 285, 29}},    // a wide picture fills the width
      {50, 40, 285, 160, {117, 60, 50, 40}},      // smaller than the box: not enlarged
      {100000, 1, 285, 160, {0, 79, 285, 1}},     // never thinner than a pixel
      {0, 100, 285, 160, {}},                     // no picture
      {100, 100, 0, 160, {}},                     // no box
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPictureInBox(c.width, c.height, c.boxWidth, c.boxHeight), c.expected)
        << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
  }
}

// A box of 283 x 156 with a 12-pixel scroll bar and 30 pixels of label room
// either side: a readable width of 211.
TEST(CutPreviewGeometryTest, ALongPictureScrollsAtTheReadableWidth) {
  const struct {
    int width, height, widest;
    ScrolledPicture expected;
  } cases[] = {
      // Whole it would be 16 wide: shown at its own width instead, not enlarged.
      {100, 1000, 0, {{85, 0, 100, 1000}, 271, 1000, true}},
      // 4 wide whole: at the readable width, 8440 high.
      {1500, 60000, 0, {{30, 0, 211, 8440}, 271, 8440, true}},
      // Kept narrower by `widest`; a wider bound changes nothing.
      {1500, 60000, 150, {{60, 0, 150, 6000}, 271, 6000, true}},
      {1500, 60000, 400, {{30, 0, 211, 8440}, 271, 8440, true}},
      // 117 wide whole is more than half of 211: whole, as before.
      {750, 1000, 0, {{83, 0, 117, 156}, 283, 156, false}},
      // 90 wide whole is less: scrolled, more than twice the box's height.
      {750, 1300, 0, {{30, 0, 211, 366}, 271, 366, true}},
      // Wide and small pictures show whole.
      {1000, 100, 0, {{0, 64, 283, 28}, 283, 156, false}},
      {50, 40, 0, {{116, 58, 50, 40}, 283, 156, false}},
      {0, 100, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlacePictureForScrolling(c.width, c.height, 283, 156, 30, 12, c.widest), c.expected)
        << c.width << "x" << c.height << " widest " << c.widest;
  }
  EXPECT_EQ(PlacePictureForScrolling(100, 1000, 0, 156, 30, 12), ScrolledPicture());
  // A box too narrow for the label room has no readable width: the picture
  // shows whole, a pixel wide.
  EXPECT_EQ(PlacePictureForScrolling(100, 100000, 40, 156, 30, 12),
            (ScrolledPicture{{19, 0, 1, 156}, 40, 156, false}));
}

TEST(CutPreviewGeometryTest, CutsAreThePlansRowsMappedToTheBox) {
  // A 100 x 1000 picture in the window's smallest box: 16 x 160 at x 134, so
  // picture row r is box row r * 160 / 1000, rounded.
  const PreviewRect picture{134, 0, 16, 160};
  const struct {
    const char* count;
    std::vector<int> rows;
  } cases[] = {
      {"2", {80}},                        // cut at 500
      {"3", {53, 107}},                   // 333, 666
      {"7", {23, 45, 68, 91, 114, 136}},  // 142, 284, ... 852
      {"1000", {}},                       // every row a strip: see below
  };
  for (const auto& c : cases) {
    const PublishPlan plan = Plan(100, 1000, c.count);
    const CutPreviewLayout layout = LayOutCuts(plan, picture, 285, 160, {});
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      ASSERT_LT(i, layout.cuts.size()) << c.count;
      EXPECT_EQ(layout.cuts[i], (CutLine{c.rows[i], 128, 155})) << c.count << " cut " << i;
    }
    if (!c.rows.empty()) {
      EXPECT_EQ(layout.cuts.size(), c.rows.size());
    }
    // More cuts than rows: every line inside the picture, and a row of the
    // picture left between any two.
    for (std::size_t i = 0; i < layout.cuts.size(); ++i) {
      EXPECT_GE(layout.cuts[i].position, 0);
      EXPECT_LE(layout.cuts[i].position, 159);
      if (i > 0) {
        EXPECT_GE(layout.cuts[i].position, layout.cuts[i - 1].position + 2);
      }
    }
  }
}

TEST(CutPreviewGeometryTest, NoCutsForTheWholePictureOrANotice) {
  PublishPlan badSite = Plan(100, 1000, "2");
  badSite.refusal.code = ReasonCode::kUsage;
  badSite.items.clear();
  // The whole picture, counts the plan refuses, and a plan with a notice.
  for (const PublishPlan& plan : {Plan(100, 1000, "1"), Plan(100, 1000, "0"),
                                  Plan(100, 1000, "abc"), Plan(100, 1000, "1001"), badSite}) {
    const CutPreviewLayout layout =
        LayOutCuts(plan, {134, 0, 16, 160}, 285, 160, Labels(plan.items.size(), 7, 12));
    EXPECT_TRUE(layout.cuts.empty());
    EXPECT_TRUE(layout.labels.empty());
  }
}

TEST(CutPreviewGeometryTest, LinesReachPastThePictureButStayInTheBox) {
  const PublishPlan plan = Plan(100, 1000, "2");
  // Room on both sides, then a picture touching the box's edges.
  EXPECT_EQ(LayOutCuts(plan, {134, 0, 16, 160}, 285, 160, {}).cuts,
            (std::vector<CutLine>{{80, 134 - kCutOverhang, 149 + kCutOverhang}}));
  EXPECT_EQ(LayOutCuts(plan, {0, 0, 285, 160}, 285, 160, {}).cuts,
            (std::vector<CutLine>{{80, 0, 284}}));
}

TEST(CutPreviewGeometryTest, NumbersGoBesideTheirStripsWhereTheyFit) {
  const PreviewRect picture{134, 0, 16, 160};
  const int column = 134 + 16 + kCutOverhang + kLabelGap;
  // Two strips of 80 rows: each number centred on its strip.
  EXPECT_EQ(LayOutCuts(Plan(100, 1000, "2"), picture, 285, 160, Labels(2, 7, 12)).labels,
            (std::vector<StripLabelPlace>{{1, column, 34}, {2, column, 114}}));
  // Seven strips of about 23 rows with labels 30 high: every other one would
  // overlap the one before it and is left out.
  std::vector<int> shown;
  for (const auto& label :
       LayOutCuts(Plan(100, 1000, "7"), picture, 285, 160, Labels(7, 7, 30)).labels) {
    EXPECT_EQ(label.x, column);
    shown.push_back(label.index);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 3, 5, 7}));
  // A first label near the top edge is kept inside the box.
  EXPECT_EQ(LayOutCuts(Plan(100, 1000, "7"), picture, 285, 160, Labels(7, 7, 30)).labels[0].y, 0);
  // No room beside a picture that fills the box's width: no numbers at all,
  // though the cuts are still drawn.
  const CutPreviewLayout wide =
      LayOutCuts(Plan(1000, 100, "2"), {0, 65, 285, 29}, 285, 160, Labels(2, 7, 12));
  EXPECT_TRUE(wide.labels.empty());
  EXPECT_EQ(wide.cuts.size(), 1u);
  // Labels before the picture, each by the start of its strip: one column
  // ending short of the lines.
  const int before = 134 - kCutOverhang - kLabelGap - 20;
  EXPECT_EQ(LayOutCuts(Plan(100, 1000, "2"), picture, 285, 160, {{7, 12}, {20, 12}},
                       LabelSide::kBefore, LabelAnchor::kStart)
                .labels,
            (std::vector<StripLabelPlace>{{1, before, kLabelGap}, {2, before, 80 + kLabelGap}}));
  // A label wider than the margin: none.
  EXPECT_TRUE(
      LayOutCuts(Plan(100, 1000, "2"), picture, 285, 160, Labels(2, 200, 12)).labels.empty());
}

TEST(CutPreviewGeometryTest, StripsSideBySideGiveVerticalLinesAndNumbersUnderThePicture) {
  PublishPlan plan = Plan(1000, 100, "2");
  plan.direction = kSliceColumns;
  plan.items[0].source = {0, 0, 250, 100};
  plan.items[1].source = {250, 0, 750, 100};
  // The picture 200 x 20 at (10, 10) in a 220 x 60 box: the cut at column 250
  // is box column 10 + 50.
  const CutPreviewLayout layout = LayOutCuts(plan, {10, 10, 200, 20}, 220, 60, Labels(2, 7, 12));
  EXPECT_EQ(layout.cuts, (std::vector<CutLine>{{60, 10 - kCutOverhang, 29 + kCutOverhang}}));
  const int row = 30 + kCutOverhang + kLabelGap;
  EXPECT_EQ(layout.labels, (std::vector<StripLabelPlace>{{1, 31, row}, {2, 131, row}}));
}

}  // namespace
}  // namespace tessellon
