#include "json/json_document.h"

#include <gtest/gtest.h>

#include "json/document_engine.h"

namespace tessellon {
namespace {

const char kMkblkReply[] =
    "{\"ctx\":\"Q2Fy-bG9jay9hYmM=\",\"checksum\":\"x\",\"crc32\":123,\"offset\":4194304,"
    "\"host\":\"http://upload.example\",\"expired_at\":1700000000}";

TEST(JsonDocumentTest, ReadsAnMkblkReply) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse("{\"ctx\":\"abc/def+g==\",\"offset\":4194304}"));
  EXPECT_EQ(doc.GetValue("ctx"), "abc/def+g==");
  EXPECT_EQ(doc.GetValue("offset"), "4194304");
  EXPECT_EQ(doc.GetNumber("offset"), 4194304.0);
  EXPECT_EQ(doc.Count(), 2);
  std::vector<Text> names = {"left over"};
  EXPECT_EQ(doc.Keys(names), 2);
  EXPECT_EQ(names, (std::vector<Text>{"ctx", "offset"}));
  EXPECT_EQ(doc.TypeOf("ctx"), kJsonString);
  EXPECT_EQ(doc.TypeOf("offset"), kJsonNumber);

  ASSERT_TRUE(doc.Parse(kMkblkReply));
  EXPECT_EQ(doc.GetValue("ctx"), "Q2Fy-bG9jay9hYmM=");
  EXPECT_EQ(doc.Count(), 6);
}

TEST(JsonDocumentTest, ParseAcceptsJsonOnly) {
  struct Case {
    Text text;
    bool ok;
  };
  const Case cases[] = {
      {"", false},
      {"null", false},
      {"0", true},
      {"\"text\"", true},
      {"[1,2]", true},
      {"{\"a\":", false},
      {"<html>502 Bad Gateway</html>", false},
      // Script that is not JSON is never run: a reply cannot hang or reach into
      // the engine.
      {"{a:1}", false},
      {"1); while(true){}; (1", false},
      {"(function(){da=1;return 2})()", false},
      // Nesting past the reader's depth limit is refused, not a crash.
      {std::string(100000, '[') + std::string(100000, ']'), false},
      {std::string(500, '[') + std::string(500, ']'), true},
  };
  for (const Case& c : cases) {
    JsonDocument doc;
    EXPECT_EQ(doc.Parse(c.text), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(doc.TypeOf(), kJsonNull) << c.text;
    }
  }
}

TEST(JsonDocumentTest, ParseStartsAFreshEngine) {
  JsonDocument doc;
  doc.SetValue("a", "1");
  JsonDocument copy = doc;  // shares the engine until one of them parses
  EXPECT_EQ(copy.GetValue("a"), "1");
  ASSERT_TRUE(doc.Parse("{\"b\":2}"));
  EXPECT_EQ(doc.ToJson(), "{\"b\":2}");
  EXPECT_EQ(copy.ToJson(), "{\"a\":\"1\"}");
  EXPECT_NE(DocumentEngine(doc), DocumentEngine(copy));
  // Globals left by one document are gone after a parse.
  doc.SetValue("c", "x");
  ASSERT_TRUE(doc.Parse("{}"));
  EXPECT_EQ(DocumentEngine(doc)->EvalText("typeof g_Str"), "undefined");
}

TEST(JsonDocumentTest, BuildsThePutPolicyWithoutSpaces) {
  JsonDocument body;
  body.Clear();
  body.SetValue("name", "$(fname)");
  body.SetValue("hash", "$(etag)");
  EXPECT_EQ(body.ToJson(), "{\"name\":\"$(fname)\",\"hash\":\"$(etag)\"}");

  JsonDocument policy;
  policy.Clear();
  policy.SetValue("scope", "img:a/b.png");
  policy.SetNumber("deadline", 1700003600);
  policy.SetValue("returnBody", body.ToJson());
  EXPECT_EQ(policy.ToJson(),
            "{\"scope\":\"img:a/b.png\",\"deadline\":1700003600,"
            "\"returnBody\":\"{\\\"name\\\":\\\"$(fname)\\\",\\\"hash\\\":\\\"$(etag)\\\"}\"}");
}

TEST(JsonDocumentTest, TextValuesKeepQuotesLineBreaksAndApostrophes) {
  JsonDocument doc;
  doc.SetValue("q", "say \"hi\"");
  doc.SetValue("lines", "a\r\nb");
  doc.SetValue("apostrophe", "it's");
  doc.SetValue("chinese", "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(doc.ToJson(),
            "{\"q\":\"say \\\"hi\\\"\",\"lines\":\"a\\r\\nb\",\"apostrophe\":\"it's\","
            "\"chinese\":\"\xD6\xD0\xCE\xC4\"}");
  EXPECT_EQ(doc.GetValue("q"), "say \"hi\"");
  EXPECT_EQ(doc.GetValue("lines"), "a\r\nb");
  EXPECT_EQ(doc.GetValue("apostrophe"), "it's");
  EXPECT_EQ(doc.GetValue("chinese"), "\xD6\xD0\xCE\xC4");

  // An apostrophe no longer leaves the previous value in place.
  doc.SetValue("apostrophe", "a'b");
  EXPECT_EQ(doc.GetValue("apostrophe"), "a'b");
}

TEST(JsonDocumentTest, BackslashPlaceholder) {
  JsonDocument doc;
  doc.SetValue("path", "a\\b");
  doc.SetValue("unicode", "\\u00e9");
  // ToJson writes each placeholder back as one bare backslash.
  EXPECT_EQ(doc.ToJson(), "{\"path\":\"a\\b\",\"unicode\":\"\\u00e9\"}");
  // GetValue returns the placeholder; code page 936 has no form for it.
  EXPECT_EQ(doc.GetValue("path"), "a?b");
  EXPECT_EQ(DocumentEngine(doc)->EvalText("da.path.charCodeAt(1)"), "9216");
  // A Chinese character whose second byte is 0x5C ("\") is one character, not
  // a backslash: U+4E8D is 81 5C.
  doc.SetValue("trail", "\x81\x5C");
  EXPECT_EQ(doc.GetValue("trail"), "\x81\x5C");
  EXPECT_EQ(DocumentEngine(doc)->EvalText("da.trail.length"), "1");
}

TEST(JsonDocumentTest, BytesCodePage936RejectsStayInsideTheLiteral) {
  // A1 5C is an unassigned pair: the converter rejects A1 and reads 5C as a
  // backslash on its own. That backslash must not escape the closing quote and
  // let the rest of the value run as script; a lone lead byte before an
  // apostrophe must not hide the apostrophe either.
  const Text attacks[] = {
      "\xA1\x5C'+(da.p=1)//",
      "\x81'+(da.p=1)+'",
      "x\xA1\x5C",
  };
  for (const Text& value : attacks) {
    JsonDocument doc;
    doc.SetValue("v", value);
    doc.Push(value, "list");
    doc.SetItem(0, value);
    EXPECT_FALSE(doc.Has("p")) << value;
    EXPECT_EQ(doc.TypeOf("v"), kJsonString) << value;
    EXPECT_EQ(doc.TypeOf("list[0]"), kJsonString) << value;
    doc.SetRoot(value);
    EXPECT_EQ(doc.TypeOf(), kJsonString) << value;
  }
  JsonDocument doc;
  doc.SetValue("v", "\x81'x");
  EXPECT_EQ(doc.GetValue("v"), "?'x");
}

TEST(JsonDocumentTest, UnmappableCharactersFromReplies) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse("{\"s\":\"x\\u2400y\\ud83d\\ude00\",\"t\":\"\\u4e2d\"}"));
  EXPECT_EQ(doc.GetValue("s"), "x?y?");
  EXPECT_EQ(doc.GetValue("t"), "\xD6\xD0");
  // JSON text keeps them exactly, so GetObject loses nothing.
  EXPECT_EQ(doc.GetValue("s", true), "\"x\\u2400y\\ud83d\\ude00\"");
  JsonDocument copy = doc.GetObject("");
  EXPECT_EQ(DocumentEngine(copy)->EvalText("da.s.length"), "5");
  // A zero character ends the text, as it ends every Text.
  ASSERT_TRUE(doc.Parse("\"\\u0000cut\""));
  EXPECT_EQ(doc.GetValue(""), "");
}

TEST(JsonDocumentTest, SetValueAsJson) {
  JsonDocument doc;
  Text value;
  doc.SetValue("o", value, true);
  EXPECT_EQ(value, "{}");
  EXPECT_EQ(doc.TypeOf("o"), kJsonObject);
  doc.SetValue("list", "[1,2,3]", true);
  EXPECT_EQ(doc.TypeOf("list"), kJsonArray);
  EXPECT_EQ(doc.Count("list"), 3);
  EXPECT_EQ(doc.Count("o"), 0);
  doc.SetExpression("n", "'1+2'");
  EXPECT_EQ(doc.GetValue("n"), "3");
  EXPECT_EQ(doc.ToJson(), "{\"o\":{},\"list\":[1,2,3],\"n\":3}");
}

TEST(JsonDocumentTest, MissingMembersAndNull) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse("{\"n\":null,\"b\":true,\"z\":0}"));
  EXPECT_EQ(doc.GetValue("missing"), "");
  EXPECT_EQ(doc.GetValue("n"), "");
  EXPECT_EQ(doc.GetValue("b"), "true");
  EXPECT_EQ(doc.GetValue("z"), "0");
  EXPECT_FALSE(doc.Has("n"));
  EXPECT_FALSE(doc.Has("missing"));
  EXPECT_TRUE(doc.Has("z"));
  EXPECT_EQ(doc.TypeOf("missing"), kJsonNull);
  EXPECT_EQ(doc.TypeOf("n"), kJsonNull);
  EXPECT_EQ(doc.TypeOf("b"), kJsonBoolean);
  EXPECT_EQ(doc.TypeOf("missing.deeper"), kJsonOther);
  EXPECT_EQ(doc.GetNumber("missing"), 0);
  EXPECT_EQ(doc.GetJson("missing"), "");
  EXPECT_EQ(doc.GetValue("a b c"), "");  // a path that is not an expression
  std::vector<Text> names;
  EXPECT_EQ(doc.Keys(names, "missing"), 0);
  EXPECT_TRUE(names.empty());
}

TEST(JsonDocumentTest, AValueThatCannotBeTextGivesTheEmptyText) {
  // A reply can name a member "toString"; String() of that object then fails,
  // and the failure must not come back as if it were the value.
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse("{\"o\":{\"toString\":1},\"a\":[{\"toString\":2}],\"ok\":{}}"));
  EXPECT_EQ(doc.GetValue("o"), "");
  EXPECT_EQ(doc.GetItem(0, "a"), "");
  EXPECT_EQ(doc.GetValue("o", true), "{\"toString\":1}");
  EXPECT_EQ(doc.GetValue("ok"), "[object Object]");
}

TEST(JsonDocumentTest, ArraysAndResets) {
  JsonDocument doc;
  std::vector<Text> names;
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.Keys(names), 0);

  doc.SetValue("x", "not an array");
  doc.Push("first", "x");
  EXPECT_EQ(doc.GetJson("x"), "[\"first\"]");
  doc.Push("it's \\ here", "x");
  doc.Push("{\"k\":1}", "x", true);
  EXPECT_EQ(doc.GetItem(1, "x"), "it's \\ here");
  EXPECT_EQ(doc.GetItem(2, "x", true), "{\"k\":1}");
  EXPECT_EQ(doc.GetItemObject(2, "x").GetValue("k"), "1");

  doc.RemovePathItem("x[0]");
  EXPECT_EQ(doc.GetJson("x"), "[\"it's \\\\ here\",{\"k\":1}]");
  doc.RemovePathItem("nothing[0]");
  EXPECT_FALSE(doc.Has("nothing"));

  doc.Reset(kJsonArray);
  EXPECT_EQ(doc.TypeOf(), kJsonArray);
  doc.Push("a");
  doc.Push("2", "", true);
  doc.SetItem(2, "c'\\");
  EXPECT_EQ(doc.ToJson(), "[\"a\",2,\"c'\\\\\"]");
  EXPECT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.Keys(names), 3);
  EXPECT_EQ(names, (std::vector<Text>{"0", "1", "2"}));
  doc.RemoveAt(0);
  EXPECT_EQ(doc.ToJson(), "[2,\"c'\\\\\"]");

  doc.Reset(3);  // not a type a document can be reset to: nothing changes
  EXPECT_EQ(doc.ToJson(), "[2,\"c'\\\\\"]");
  doc.Reset(kJsonObject);
  EXPECT_EQ(doc.ToJson(), "{}");

  doc.SetRoot("it's");
  EXPECT_EQ(doc.ToJson(), "\"it's\"");
  doc.SetRoot("[1]", true);
  EXPECT_EQ(doc.TypeOf(), kJsonArray);
}

TEST(JsonDocumentTest, RemoveAndGetObjectAreSeparate) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse("{\"a\":{\"b\":1},\"c\":2}"));
  JsonDocument part = doc.GetObject("a");
  part.SetNumber("b", 5);
  EXPECT_EQ(doc.GetValue("a.b"), "1");
  EXPECT_EQ(part.ToJson(), "{\"b\":5}");
  doc.Remove("c");
  EXPECT_EQ(doc.ToJson(), "{\"a\":{\"b\":1}}");
  doc.SetNumber("f", 0.5);
  doc.SetNumber("big", 9007199254740992.0);
  EXPECT_EQ(doc.GetValue("f"), "0.5");
  EXPECT_EQ(doc.GetValue("big"), "9007199254740992");
  ASSERT_TRUE(doc.Parse("{\"z\":-0,\"n\":-3}"));
  EXPECT_EQ(doc.GetValue("z"), "0");
  EXPECT_EQ(doc.GetValue("n"), "-3");
}

}  // namespace
}  // namespace tessellon
