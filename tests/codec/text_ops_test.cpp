#include "codec/text_ops.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

// "中" is D6 D0 and "文" is CE C4 in code page 936; "a" is 0x61, so a trail
// byte 0x61 must never be taken for the letter.
const Text kZhong = "\xD6\xD0";
const Text kTrail61 = "\xB0\x61";  // a double-byte character whose trail byte is "a"

TEST(TextFindTest, PositionsAreOneBasedAndFailureIsMinusOne) {
  EXPECT_EQ(TextFind("abcabc", "b"), 2);
  EXPECT_EQ(TextFind("abcabc", "b", 3), 5);
  EXPECT_EQ(TextFind("abcabc", "b", 0), 2);
  EXPECT_EQ(TextFind("abcabc", "x"), -1);
  EXPECT_EQ(TextFind("abc", ""), -1);
  EXPECT_EQ(TextFind("abc", "c", 4), -1);
  EXPECT_EQ(TextFind("", "a"), -1);
  EXPECT_EQ(TextFind("ab", "abc"), -1);
  EXPECT_EQ(TextFindLast("abcabc", "bc"), 5);
  EXPECT_EQ(TextFindLast("abc", "x"), -1);
}

TEST(TextFindTest, NeverMatchesAtTheSecondByteOfACharacter) {
  // The trail byte 0x61 of the first character must not be found as "a".
  Text text = kTrail61 + "a";
  EXPECT_EQ(TextFind(text, "a"), 3);
  EXPECT_EQ(TextFindLast(text, "a"), 3);
  EXPECT_EQ(TextFind(kTrail61, "a"), -1);
  EXPECT_FALSE(TextContains(kTrail61, "a"));
  // D0 D6 straddles the boundary of "中中" (D6 D0 D6 D0) and is not a match.
  EXPECT_EQ(TextFind(kZhong + kZhong, "\xD0\xD6"), -1);
  EXPECT_EQ(TextFind("x" + kZhong + "y", kZhong), 2);
  EXPECT_EQ(TextFind("aBc", "b", 1, true), 2);
  EXPECT_EQ(TextFind(kTrail61, "A", 1, true), -1);
  // A start that falls on a trail byte searches from the next character.
  EXPECT_EQ(TextFind(kTrail61 + "a", "a", 2), 3);
}

TEST(TextPartsTest, LeftRightMiddle) {
  EXPECT_EQ(TextLeft("abcdef", 2), "ab");
  EXPECT_EQ(TextLeft("abc", 10), "abc");
  EXPECT_EQ(TextLeft("abc", 0), "");
  EXPECT_EQ(TextLeft("abc", -1), "");
  EXPECT_EQ(TextRight("abcdef", 2), "ef");
  EXPECT_EQ(TextRight("abc", 10), "abc");
  EXPECT_EQ(TextRight("abc", 0), "");
  EXPECT_EQ(TextMiddle("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TextMiddle("abcdef", 5, 10), "ef");
  EXPECT_EQ(TextMiddle("abcdef", 7, 1), "");
  EXPECT_EQ(TextMiddle("abcdef", 2, 0), "");
  EXPECT_EQ(TextMiddle("abcdef", 2, -3), "");
}

TEST(TextSplitTest, KeepsInnerEmptyPiecesAndDropsTheTrailingOne) {
  struct Case {
    Text text, separator;
    std::vector<Text> pieces;
  };
  const Case cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"a,", ",", {"a"}},
      {"a,,", ",", {"a", ""}},
      {",", ",", {""}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"a; b; c", "; ", {"a", "b", "c"}},
      {"a;b; c", "; ", {"a;b", "c"}},
      {"x\r\ny\r\n", "\r\n", {"x", "y"}},
      // The separator "a" is not found inside the double-byte character.
      {kTrail61 + "a" + kTrail61, "a", {kTrail61, kTrail61}},
      // Character starts stay those of the whole text after a separator that
      // ends on a lead byte: the trail byte 0x61 after it is no separator.
      {"x,\xB0\x61,y", ",\xB0", {"x", "\x61,y"}},
      {"x,\xB0\x61,,y", ",", {"x", "\xB0\x61", "", "y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSplit(c.text, c.separator), c.pieces) << c.text;
  }
  EXPECT_EQ(TextJoin({"a", "", "b"}, "; "), "a; ; b");
}

TEST(TextReplaceTest, ReplacesWholeCharactersOnly) {
  EXPECT_EQ(TextReplace("a+b/c+/==", "+", "-"), "a-b/c-/==");
  EXPECT_EQ(TextReplace("aaa", "aa", "b"), "ba");
  EXPECT_EQ(TextReplace("abc", "", "x"), "abc");
  EXPECT_EQ(TextReplace(kTrail61 + "a", "a", "A"), kTrail61 + "A");
  EXPECT_EQ(TextReplace("Set-Cookie:x SET-COOKIE:y", "set-cookie:", "", true), "x y");
}

TEST(TextTrimTest, SpacesAndFullWidthSpacesAtBothEnds) {
  const Text full = "\xA1\xA1";
  EXPECT_EQ(TextTrim("  a b  "), "a b");
  EXPECT_EQ(TextTrim(full + " a " + full + full), "a");
  EXPECT_EQ(TextTrim("\ta\n"), "\ta\n");
  EXPECT_EQ(TextTrim("   "), "");
  EXPECT_EQ(TextTrim(full), "");
  EXPECT_EQ(TextTrim(""), "");
  // "中" followed by A1 A1 keeps the character; the character B0 A1 followed by
  // a lone A1 is not a full-width space.
  EXPECT_EQ(TextTrim(kZhong + full), kZhong);
  EXPECT_EQ(TextTrim("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
}

TEST(TextUpperTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(TextUpper("abc-XYZ_09 z"), "ABC-XYZ_09 Z");
  EXPECT_EQ(TextUpper(kTrail61 + "a" + kZhong), kTrail61 + "A" + kZhong);
  EXPECT_TRUE(TextStartsWith("abc", "ab"));
  EXPECT_FALSE(TextStartsWith("a", "ab"));
  EXPECT_TRUE(TextEndsWith("x=deleted", "=deleted"));
  EXPECT_FALSE(TextEndsWith("deleted", "=deleted"));
}

}  // namespace
}  // namespace tessellon
