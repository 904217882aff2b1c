#include "codec/percent_encode.h"

#include <gtest/gtest.h>

#include "codec/encoding.h"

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

// Decoding takes any text: escapes in either case become their bytes, zero and
// bytes that are no UTF-8 included, and a "%" without two hexadecimal digits
// after it stays as it is, wherever it stands.
TEST(PercentEncodeTest, DecodingGivesBackTheBytesAndKeepsWhatIsNoEscape) {
  struct Case {
    Text in;
    Text out;
  };
  const Case cases[] = {
      {"", ""},
      {"a%20b%5Fc", "a b_c"},
      {"%e4%b8%ad%E4%B8%AD", "\xE4\xB8\xAD\xE4\xB8\xAD"},
      {"%00%FF%fe", Text("\0\xFF\xFE", 3)},
      {"%", "%"},
      {"a%", "a%"},
      {"a%4", "a%4"},
      {"%G1%1G%%41", "%G1%1G%A"},
      {"%2541", "%41"},  // decoded once only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
  }
  // What encoding wrote, decoding gives back, Chinese and marks included.
  for (const Text name : {"a?b#c%41 &.png", "\xD6\xD0 \xCE\xC4_1.png"}) {
    EXPECT_EQ(PercentDecode(PercentEncode(name, true, true)), AnsiToUtf8(name)) << name;
  }
}

}  // namespace
}  // namespace tessellon
