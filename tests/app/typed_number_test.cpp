#include "app/workspace/typed_number.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

// The window's fields: what can be read is read, nothing is refused.
TEST(TypedIntegerTest, ReadsLeadingDigits) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {{"400", 400}, {" 12", 12}, {"01", 1},
               {"12px", 12}, {"", 0},     {"abc", 0},
               {"-3", -3},   {"+7", 7},   {"99999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(TypedInteger(c.text), c.value) << c.text;
}

// The command line: the whole text is the number, inside its bounds, or nothing.
TEST(ParseWholeNumberTest, AcceptsOnlyDigitsWithinTheBounds) {
  constexpr std::int64_t kLargest = (std::int64_t{1} << 53) - 1;
  struct Case {
    const char* text;
    std::int64_t minimum;
    std::int64_t maximum;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"400", 1, 999999999, 400},
      {"007", 1, 999999999, 7},
      {"0", 0, 999999999, 0},
      {"0", 1, 999999999, std::nullopt},
      {"1", 2, 999999999, std::nullopt},
      {"999999999", 1, 999999999, 999999999},
      {"1000000000", 1, 999999999, std::nullopt},
      {"9007199254740991", 0, kLargest, kLargest},
      {"9007199254740992", 0, kLargest, std::nullopt},
      {"99999999999999999999999", 0, kLargest, std::nullopt},  // past 64 bits
      {"5", 0, 0, std::nullopt},
      {"", 0, 9, std::nullopt},
      {" 12", 0, 99, std::nullopt},
      {"12 ", 0, 99, std::nullopt},
      {"+7", 0, 99, std::nullopt},
      {"-3", 0, 99, std::nullopt},
      {"12px", 0, 99, std::nullopt},
      {"1e3", 0, 9999, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text, c.minimum, c.maximum), c.value)
        << '"' << c.text << "\" in [" << c.minimum << ", " << c.maximum << "]";
  }
}

}  // namespace
}  // namespace tessellon
