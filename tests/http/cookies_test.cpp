#include "http/cookies.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(Cookies, Merge) {
  struct Case {
    Text sent, received, merged;
  } cases[] = {
      {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
      {"sid=1", "sid=deleted", ""},           // a deletion shadows and vanishes
      {"a=1; b=2;", "c=3", "c=3; a=1; b=2"},  // trailing ";" as if absent
      {"  a=1; b=2  ", " c=3 ", "c=3; a=1; b=2"},
      {"a=1;b=2", "b=3", "b=3; a=1;b=2"},  // ";" without blank: one item named a
      {"", "x=1; x=1; x=2", "x=1; x=2"},   // exact repeats once, same names both
      {"A=1", "a=2", "a=2; A=1"},          // names are case-sensitive
      {"a=1; a=2", "", "a=1"},             // of equal sent names the first
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Text sent = c.sent;
    Text received = c.received;
    EXPECT_EQ(MergeCookies(sent, received), c.merged) << c.sent << " + " << c.received;
    EXPECT_EQ(sent, c.merged);
  }
  Text sent = "a=1";
  Text received = "  b=2  ";
  MergeCookies(sent, received);
  EXPECT_EQ(received, "b=2");
}

TEST(Cookies, ItemsAndLists) {
  EXPECT_EQ(CookieName(" sid = 1 "), "sid");
  EXPECT_EQ(CookieName(" flag "), "flag");
  EXPECT_EQ(CookieName("a=b=c"), "a");
  EXPECT_TRUE(HasCookieNamed({"a=1", "b=2"}, "b"));
  EXPECT_FALSE(HasCookieNamed({"a=1", "b=2"}, "B"));
  EXPECT_EQ(FindListItem({"x", "y", "x"}, "x"), 1);
  EXPECT_EQ(FindListItem({"x", "y"}, "z"), -1);
  EXPECT_EQ(RemoveDuplicateItems("a, b, a, c, b", ", "), "a, b, c");
  EXPECT_EQ(RemoveDuplicateItems(", a, , a", ", "), ", a");
  EXPECT_EQ(RemoveDuplicateItems("", "; "), "");
}

}  // namespace
}  // namespace tessellon
