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

// Code page 936 as the C library's iconv has it, on Windows too: the bytes that
// Windows maps to private-use characters (the user-defined areas, free places
// among the symbols, the byte 0xFF) are input the source does not allow. A bad
// lead byte is skipped alone, so its trail byte starts the next character.
TEST(EncodingTest, BytesWindowsMapsToPrivateUseAreRefused) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    const char* ansi;
    std::string utf8;  // what AnsiToUtf8 gives
    bool valid;        // whether AnsiToUtf8Checked gives it too
  } cases[] = {
      {"\xAA\xA1", bad + bad, false},  // the first user-defined area's first place
      {"\xAF\xFE", bad + bad, false},
      {"\xF8\xA1", bad + bad, false},  // the second area
      {"\xA1\x40", bad + "@", false},  // the third area, whose trail byte is ASCII
      {"\xA6\xD9", bad + bad, false},  // free places among the symbols
      {"\xD7\xFA", bad + bad, false},
      {"\xFE\x50", bad + "P", false},
      {"\xFF", bad, false},
      {"\xD6\xD0\xAA\xA1\xCE\xC4", "\xE4\xB8\xAD" + bad + "\xE2\x88\xA5" + bad, false},
      {"\xA6\xD9\xD6\xD0", bad + "\xE5\x83\xA6" + bad, false},
      // Their neighbours are characters.
      {"\xA1\xA1", "\xE3\x80\x80", true},  // U+3000
      {"\xA7\xA1", "\xD0\x90", true},      // U+0410
      {"\xB0\xA1", "\xE5\x95\x8A", true},  // U+554A, after the first area
      {"\xF7\xFE", "\xE9\xBD\x84", true},  // U+9F44, before the second
      {"\xFE\x4F", "\xEF\xA8\xA9", true},  // U+FA29
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.ansi)));
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(AnsiToUtf8Checked(c.ansi),
              c.valid ? std::optional<std::string>(c.utf8) : std::nullopt);
  }
  // The same through UTF-16.
  EXPECT_EQ(MultiByteToUtf16("x\xFE\x50", CodePage::kCp936),
            B(std::string("x\0\xFD\xFFP\0\0\0", 8)));
}

// A private-use character has no code page 936 form, though Windows gives
// some of them the bytes above.
TEST(EncodingTest, PrivateUseCharactersHaveNoCodePage936Form) {
  const struct {
    const char* utf8;
    const char* ansi;  // what Utf8ToAnsi gives
    bool valid;        // whether Utf8ToAnsiChecked gives it too
  } cases[] = {
      {"\xEE\x80\x80", "?", false},  // U+E000, Windows' 0xAA 0xA1
      {"\xEE\xA0\x95", "?", false},  // U+E815, Windows' 0xFE 0x50
      {"\xEE\x9E\x8D", "?", false},  // U+E78D, Windows' 0xA6 0xD9
      {"\xEF\xA3\xB5", "?", false},  // U+F8F5, Windows' 0xFF
      {"\xEF\xA3\xBF", "?", false},  // U+F8FF, the area's last
      {"\xE4\xB8\xAD\xEE\x80\x80\xE6\x96\x87", "\xD6\xD0?\xCE\xC4", false},
      {"\xE5\x95\x8A", "\xB0\xA1", true},
      {"\xE9\xBD\x84", "\xF7\xFE", true},
      {"\xD0\x90", "\xA7\xA1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.utf8)));
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    EXPECT_EQ(Utf8ToAnsiChecked(c.utf8), c.valid ? std::optional<Text>(c.ansi) : std::nullopt);
  }
  // From UTF-16, also as the JSON form, which keeps the character as an escape.
  EXPECT_EQ(Utf16UnitsToAnsi(u"a\uE000\u554A", false), "a?\xB0\xA1");
  EXPECT_EQ(Utf16UnitsToAnsi(u"a\uE000\u554A", true), "a\\ue000\xB0\xA1");
  EXPECT_EQ(Utf16ToMultiByte(B(std::string("\x00\xE0z\0", 4)), CodePage::kCp936), "?z");
}

}  // namespace
}  // namespace tessellon
