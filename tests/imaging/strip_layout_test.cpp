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

}  // namespace
}  // namespace tessellon
