#include "app/workspace/picture_naming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

namespace tessellon {
namespace {

TEST(PictureNamingTest, NameAndExtensionFromPath) {
  struct Case {
    Text path;
    Text name;
    Text whole;
    Text extension;
  } cases[] = {
      {"/home/shop/banner.jpg", "banner", "banner.jpg", ".jpg"},
      {"/home/shop/photo.jpeg", "photo", "photo.jpeg", ".jpeg"},
      {"/home/shop/README", "README", "README", ""},
      {"/home/shop/archive.tar.gz", "archive.tar", "archive.tar.gz", ".gz"},
      // "乗.png" and "誠誠": a trail byte 0x5C is never a separator.
      {"/p/\x81\x5C.png", "\x81\x5C", "\x81\x5C.png", ".png"},
      {"/p/\xD5\x5C\xD5\x5C", "\xD5\x5C\xD5\x5C", "\xD5\x5C\xD5\x5C", ""},
      {"banner.png", "banner", "banner.png", ".png"},
      {"/home/shop/", "", "", ""},
      {"/home/sh.op/noext", "noext", "noext", ""},
      // "商品图.png" in code page 936: the name keeps its double-byte characters.
      {"/p/\xC9\xCC\xC6\xB7\xCD\xBC.png", "\xC9\xCC\xC6\xB7\xCD\xBC",
       "\xC9\xCC\xC6\xB7\xCD\xBC.png", ".png"},
  };
  // "\" separates folders only where it is the system's separator (Windows);
  // elsewhere it is a character of the file name.
  const Case windows[] = {
      {"D:\\pics\\banner.png", "banner", "banner.png", ".png"},
      {"/home/shop/back\\slash.png", "slash", "slash.png", ".png"},
      // "誠.png" below a folder: its trail byte 0x5C is no separator.
      {"D:\\pics\\\xD5\x5C.png", "\xD5\x5C", "\xD5\x5C.png", ".png"},
  };
  const Case elsewhere[] = {
      {"D:\\pics\\banner.png", "D:\\pics\\banner", "D:\\pics\\banner.png", ".png"},
      {"/home/shop/back\\slash.png", "back\\slash", "back\\slash.png", ".png"},
      {"/home/sh\\op/a.b\\noext", "a", "a.b\\noext", ".b\\noext"},
      {"/home/shop/\\", "\\", "\\", ""},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (std::filesystem::path::preferred_separator == '\\') {
    all.insert(all.end(), std::begin(windows), std::end(windows));
  } else {
    all.insert(all.end(), std::begin(elsewhere), std::end(elsewhere));
  }
  for (const Case& c : all) {
    EXPECT_EQ(SplitFileName(c.path, false), c.name) << c.path;
    EXPECT_EQ(SplitFileName(c.path, true), c.whole) << c.path;
    EXPECT_EQ(PictureExtension(c.path), c.extension) << c.path;
  }
}

TEST(PictureNamingTest, Keys) {
  EXPECT_EQ(WholePictureKey("banner", ".png"), "banner.png");
  EXPECT_EQ(StripKey("banner", 1, ".png"), "banner_1.png");
  EXPECT_EQ(StripKey("my banner_x", 12, ".jpeg"), "my banner_x_12.jpeg");
  EXPECT_EQ(StripKey("README", 2, ""), "README_2");
}

TEST(PictureNamingTest, ProposedSliceCount) {
  struct Case {
    long long height;
    int count;
  } cases[] = {{0, 1},    {1, 1},    {500, 1},  {501, 2},  {999, 2},
               {1000, 3}, {1499, 3}, {1500, 4}, {1600, 4}, {20000, 41}};
  for (const Case& c : cases) EXPECT_EQ(ProposeSliceCount(c.height), c.count) << c.height;
}

}  // namespace
}  // namespace tessellon
