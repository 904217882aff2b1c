#include "http/header_text.h"

#include <gtest/gtest.h>

#include "http/header_names.h"

namespace tessellon {
namespace {

TEST(HeaderText, NameAndValueOfLine) {
  struct Case {
    Text line, name, value;
  } cases[] = {
      {"Content-Type: text/plain", "Content-Type", "text/plain"},
      {"  Host :  example.com  ", "Host", "example.com"},
      {"Referer: http://a.example/b:c?d=1", "Referer", "http://a.example/b:c?d=1"},
      {"no colon here", "", ""},
      {"", "", ""},
      {"Empty:", "Empty", ""},
      {"\xA1\xA1X-Wide\xA1\xA1:\xA1\xA1v\xA1\xA1", "X-Wide", "v"},  // full-width blanks trimmed
      {"Tab:\tv", "Tab", "\tv"},                                    // tabs stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderName(c.line), c.name) << c.line;
    EXPECT_EQ(HeaderValue(c.line), c.value) << c.line;
  }
}

TEST(HeaderNames, Capitalise) {
  struct Case {
    Text in, out;
  } cases[] = {
      {"content-type: x", "Content-Type: x"},
      {"CONTENT-TYPE: x", "CONTENT-TYPE: x"},
      {"x-meta-name: a-b-c", "X-Meta-Name: a-b-c"},  // the value never changes
      {"\r\nAccept: */*\r\nreferer: http://h/", "Accept: */*\r\nReferer: http://h/"},
      {"host:h\r\nno colon\r\n\r\naccept:x\r\n", "Host:h\r\nAccept:x"},
      {"", ""},
      {"x-: v", "X-: v"},
      {"-a: v", "-A: v"},
      {"1abc: v", "1abc: v"},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitaliseHeaderNames(c.in), c.out) << c.in;

  EXPECT_EQ(CapitaliseFirstLetter("abc"), "Abc");
  EXPECT_EQ(CapitaliseFirstLetter("Abc"), "Abc");
  EXPECT_EQ(CapitaliseFirstLetter(""), "");
  EXPECT_EQ(CapitaliseFirstLetter("\xB0\xA1"), "\xB0\xA1");
}

}  // namespace
}  // namespace tessellon
