#include "codec/base64.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Base64Test, Rfc4648VectorsAndPadding) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string(3, '\0'), "AAAA"},
      {std::string("a\0", 2), "YQA="},
      {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Encode(B(c.in)), c.out) << c.in;
}

TEST(Base64Test, LongInputHasNoLineBreaks) {
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  Text out = Base64Encode(data);
  EXPECT_EQ(out.size(), 1336u);
  EXPECT_EQ(
      out.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      Text::npos);
}

}  // namespace
}  // namespace tessellon
