#include "imaging/strip_layout.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(StripLayout, LastStripTakesTheRemainder) {
  EXPECT_EQ(StripLayout(700, 1600, 3, kSliceRows),
            (std::vector<StripRect>{{0, 0, 700, 533}, {0, 533, 700, 533}, {0, 1066, 700, 534}}));
  EXPECT_EQ(StripLayout(10, 4, 3, kSliceColumns),
            (std::vector<StripRect>{{0, 0, 3, 4}, {3, 0, 3, 4}, {6, 0, 4, 4}}));
  EXPECT_EQ(StripLayout(640, 1600, 1, kSliceRows), (std::vector<StripRect>{{0, 0, 640, 1600}}));
  EXPECT_EQ(StripLayout(5, 3, 3, kSliceRows).back(), (StripRect{0, 2, 5, 1}));
}

TEST(StripLayout, RefusesWhatCannotBeCut) {
  struct Case {
    std::int32_t width, height;
    int count, direction;
  };
  const Case cases[] = {{100, 10, 11, kSliceRows}, {10, 100, 11, kSliceColumns},
                        {100, 10, 0, kSliceRows},  {0, 10, 1, kSliceRows},
                        {10, -1, 1, kSliceRows},   {100, 100, 2, 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(StripLayout(c.width, c.height, c.count, c.direction).empty())
        << c.width << "x" << c.height << " count " << c.count << " direction " << c.direction;
  }
}

TEST(StripsTilePicture, EveryRowOrColumnOnceInOrder) {
  using Layout = std::vector<StripRect>;
  EXPECT_TRUE(StripsTilePicture(StripLayout(700, 1600, 3, kSliceRows), 700, 1600, kSliceRows));
  EXPECT_TRUE(StripsTilePicture(StripLayout(10, 4, 3, kSliceColumns), 10, 4, kSliceColumns));
  EXPECT_TRUE(StripsTilePicture(Layout{{0, 0, 5, 1}, {0, 1, 5, 8}}, 5, 9, kSliceRows));
  EXPECT_TRUE(StripsTilePicture(Layout{{0, 0, 5, 9}}, 5, 9, kSliceColumns));

  struct Case {
    const char* name;
    Layout layout;
    int direction;
  };
  const Case refused[] = {
      {"empty", {}, kSliceRows},
      {"gap", {{0, 0, 5, 4}, {0, 5, 5, 4}}, kSliceRows},
      {"overlap", {{0, 0, 5, 5}, {0, 4, 5, 5}}, kSliceRows},
      {"out of order", {{0, 4, 5, 5}, {0, 0, 5, 4}}, kSliceRows},
      {"empty strip", {{0, 0, 5, 9}, {0, 9, 5, 0}}, kSliceRows},
      {"negative strip", {{0, 0, 5, 10}, {0, 10, 5, -1}}, kSliceRows},
      {"short of the edge", {{0, 0, 5, 8}}, kSliceRows},
      {"past the edge", {{0, 0, 5, 10}}, kSliceRows},
      {"not the whole width", {{1, 0, 4, 9}}, kSliceRows},
      {"not the whole height", {{0, 0, 5, 8}}, kSliceColumns},
      {"rows along columns", {{0, 0, 5, 4}, {0, 4, 5, 5}}, kSliceColumns},
      {"no direction", {{0, 0, 5, 9}}, 0},
  };
  for (const Case& c : refused)
    EXPECT_FALSE(StripsTilePicture(c.layout, 5, 9, c.direction)) << c.name;
  EXPECT_FALSE(StripsTilePicture(Layout{{0, 0, 0, 0}}, 0, 0, kSliceRows));
}

}  // namespace
}  // namespace tessellon
