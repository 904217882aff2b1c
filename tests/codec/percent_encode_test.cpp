#include "codec/percent_encode.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(PercentEncodeTest, FlagsDecideWhatIsEscaped) {
  struct Case {
    Text in;
    bool keepUnreserved, toUtf8;
    Text out;
  };
  const Case cases[] = {
      {"", true, false, ""},
      {"Az09-.", true, false, "Az09-."},
      {"Az09-.", false, false, "%41%7A%30%39%2D%2E"},
      {"a b_c~d/e", true, false, "a%20b%5Fc%7Ed%2Fe"},
      {"\n", true, false, "%0A"},
      // "中" is D6 D0 in code page 936 and E4 B8 AD in UTF-8.
      {"\xD6\xD0.png", true, false, "%D6%D0.png"},
      {"\xD6\xD0.png", true, true, "%E4%B8%AD.png"},
      {"\xD6\xD0", false, true, "%E4%B8%AD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncode(c.in, c.keepUnreserved, c.toUtf8), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tessellon
