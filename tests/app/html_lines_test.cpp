#include "app/html_lines.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(HtmlLinesTest, WidthRulesDifferAtExactly500) {
  const Text site = "http://cdn.example.com";
  struct Case {
    std::int32_t width;
    std::int32_t height;
    const char* whole;
    const char* strip;
  } cases[] = {
      {640, 1600,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"700\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"700\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\"/>\r\n"},
      {500, 800,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"700\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"500\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\"/>\r\n"},
      {300, 400,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"300\" height=\"400\" border=\"0\" "
       "vspace=\"0\" hspace=\"0\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"300\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\"/>\r\n"},
      {0, 0,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"0\" height=\"0\" border=\"0\" "
       "vspace=\"0\" hspace=\"0\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"0\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\"/>\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholePictureLine(site, "banner", ".png", c.width, c.height), c.whole) << c.width;
    EXPECT_EQ(StripLine(site, "banner", 2, ".png", c.width), c.strip) << c.width;
  }
}

TEST(HtmlLinesTest, NamesAreEncodedFromTheirUtf8Bytes) {
  // "商品 图_1" in code page 936: blank and underscore escaped, Chinese as UTF-8.
  const Text name = "\xC9\xCC\xC6\xB7 \xCD\xBC_1";
  EXPECT_EQ(LinkName(name), "%E5%95%86%E5%93%81%20%E5%9B%BE%5F1");
  EXPECT_EQ(LinkName("a-b.c"), "a-b.c");
  EXPECT_EQ(WholePictureLink("http://s/", "my pic", ".jpg"), "http://s//my%20pic.jpg");
  EXPECT_EQ(StripLine("http://s", "a_b", 3, ".jpeg", 800),
            "<img src=\"http://s/a%5Fb_3.jpeg\" width=\"700\" border=\"0\" vspace=\"0\" "
            "hspace=\"0\"/>\r\n");
}

}  // namespace
}  // namespace tessellon
