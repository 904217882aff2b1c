#include "codec/encoding.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

const Text kZhongAnsi = "\xD6\xD0";  // "中" in code page 936
const std::string kZhongUtf8 = "\xE4\xB8\xAD";

TEST(EncodingTest, ChineseCharacterBothWays) {
  EXPECT_EQ(AnsiToUtf8Bytes(kZhongAnsi), B(kZhongUtf8 + std::string(1, '\0')));
  EXPECT_EQ(Utf8BytesToAnsi(B(kZhongUtf8)), kZhongAnsi);
  EXPECT_EQ(AnsiToUtf8(kZhongAnsi), kZhongUtf8);
  EXPECT_EQ(Utf8ToAnsi(kZhongUtf8), kZhongAnsi);
  EXPECT_EQ(MultiByteToUtf16(kZhongAnsi, CodePage::kCp936), B(std::string("\x2D\x4E\0\0", 4)));
  EXPECT_EQ(Utf16ToMultiByte(B(std::string("\x2D\x4E\0\0", 4)), CodePage::kUtf8), kZhongUtf8);
}

TEST(EncodingTest, EuroSignIsByte80) {
  EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
}

TEST(EncodingTest, EmptyInputs) {
  EXPECT_EQ(MultiByteToUtf16(""), B(std::string(2, '\0')));
  EXPECT_EQ(Utf16ToMultiByte(Bytes(), CodePage::kCp936), "");
  EXPECT_EQ(Utf8ToAnsi(""), "");
  EXPECT_EQ(AnsiToUtf8(""), "");
  EXPECT_TRUE(AnsiToUtf8Bytes("").empty());
  EXPECT_TRUE(AnsiToUtf8Bytes(std::string("\0abc", 4)).empty());
  EXPECT_EQ(Utf8BytesToAnsi(Bytes()), "");
  EXPECT_EQ(AnsiToUtf8Bytes("a"), B(std::string("a\0", 2)));
}

TEST(EncodingTest, ZeroByteEndsTheText) {
  EXPECT_EQ(Utf8BytesToAnsi(B(std::string("{\"a\":1}\0tail", 12))), "{\"a\":1}");
  EXPECT_EQ(AnsiToUtf8(std::string("ab\0cd", 5)), "ab");
  // The first zero unit ends a UTF-16 buffer.
  EXPECT_EQ(Utf16ToMultiByte(B(std::string("a\0\0\0b\0", 6)), CodePage::kCp936), "a");
}

TEST(EncodingTest, WhatCodePage936CannotHoldBecomesAQuestionMark) {
  // U+2400 and U+1F600 have no code page 936 form; invalid UTF-8 becomes U+FFFD,
  // which has none either.
  EXPECT_EQ(Utf8ToAnsi("a\xE2\x90\x80"
                       "b"),
            "a?b");
  EXPECT_EQ(Utf8BytesToAnsi(B("\xF0\x9F\x98\x80!")), "?!");
  EXPECT_EQ(Utf8BytesToAnsi(B("x\xFFy")), "x?y");
  EXPECT_EQ(AnsiToUtf8("x\xFFy"), "x\xEF\xBF\xBDy");
  // The JSON form keeps the character as escapes, one per UTF-16 unit.
  EXPECT_EQ(Utf16UnitsToAnsi(u"a\u2400\u4E2D\U0001F600", true),
            "a\\u2400" + kZhongAnsi + "\\ud83d\\ude00");
  EXPECT_EQ(Utf16UnitsToAnsi(u"a\u2400\U0001F600", false), "a??");
  // A lone surrogate.
  EXPECT_EQ(Utf16UnitsToAnsi(std::u16string(1, char16_t(0xD800)) + u"z", false), "?z");
}

TEST(EncodingTest, UnicodeEscapeIsFourLowercaseDigitsAppended) {
  const struct {
    char16_t unit;
    const char* escape;
  } cases[] = {{0x0000, "\\u0000"}, {0x00E9, "\\u00e9"}, {0xABCD, "\\uabcd"}, {0xFFFF, "\\uffff"}};
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUnicodeEscape(out, c.unit);
    EXPECT_EQ(out, std::string("x") + c.escape);
  }
}

TEST(EncodingTest, CheckedFormsRefuseWhatTheyCannotHold) {
  EXPECT_EQ(Utf8ToAnsiChecked(kZhongUtf8), kZhongAnsi);
  EXPECT_FALSE(Utf8ToAnsiChecked("\xE2\x90\x80").has_value());
  EXPECT_FALSE(Utf8ToAnsiChecked("\xFF").has_value());
  EXPECT_EQ(AnsiToUtf8Checked(kZhongAnsi), kZhongUtf8);
  EXPECT_FALSE(AnsiToUtf8Checked("\xFF").has_value());
}

}  // namespace
}  // namespace tessellon
