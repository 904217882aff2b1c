#include "app/publish/html_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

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
       "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"700\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n"},
      {500, 800,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"700\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"500\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n"},
      {300, 400,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"300\" height=\"400\" border=\"0\" "
       "vspace=\"0\" hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"300\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n"},
      {0, 0,
       "<img src=\"http://cdn.example.com/banner.png\" width=\"0\" height=\"0\" border=\"0\" "
       "vspace=\"0\" hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n",
       "<img src=\"http://cdn.example.com/banner_2.png\" width=\"0\" border=\"0\" vspace=\"0\" "
       "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n"},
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
            "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\r\n");
}

TEST(HtmlLinesTest, NoTextCanOpenASecondAttributeOrBreakTheLink) {
  const std::string style = "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
  struct Case {
    const char* label;
    Text site;
    Text name;
    Text extension;
    const char* link;  // of strip 1
    const char* src;   // the src attribute of its line
  } cases[] = {
      {"an extension that closes the attribute", "http://s", "a", ".png\" onerror=\"alert(1)",
       "http://s/a_1.png%22%20onerror%3D%22alert%281%29",
       "http://s/a_1.png%22%20onerror%3D%22alert%281%29"},
      {"query, fragment and escape marks in the name", "http://s", "a?b#c%41", ".png",
       "http://s/a%3Fb%23c%2541_1.png", "http://s/a%3Fb%23c%2541_1.png"},
      {"and in the extension", "http://s", "a", ".p?g#x%", "http://s/a_1.p%3Fg%23x%25",
       "http://s/a_1.p%3Fg%23x%25"},
      {"markup in the name", "http://s", "<b>&", ".png", "http://s/%3Cb%3E%26_1.png",
       "http://s/%3Cb%3E%26_1.png"},
      // The site is the user's own address, kept as it is in the link and
      // escaped in the line.
      {"the site", "http://s/?a=1&b=\"<x>", "a", ".png", "http://s/?a=1&b=\"<x>/a_1.png",
       "http://s/?a=1&amp;b=&quot;&lt;x&gt;/a_1.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripLink(c.site, c.name, 1, c.extension), c.link) << c.label;
    EXPECT_EQ(StripLine(c.site, c.name, 1, c.extension, 800),
              std::string("<img src=\"") + c.src +
                  "\" width=\"700\" border=\"0\" vspace=\"0\" hspace=\"0\" " + style)
        << c.label;
    const std::string whole = WholePictureLine(c.site, c.name, c.extension, 40, 30);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '"'), 14) << c.label << whole;
    EXPECT_EQ(whole.find('<', 1), std::string::npos) << c.label << whole;
  }
  EXPECT_EQ(HtmlAttributeValue("a&b\"c<d>e'f"), "a&amp;b&quot;c&lt;d&gt;e'f");
}

}  // namespace
}  // namespace tessellon
