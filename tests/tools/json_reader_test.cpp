// Reading JSON back, as restore reads the companion of a partial dump: every
// malformed text is refused with its place, and nesting is bounded.
#include <gtest/gtest.h>

#include "files/json_reader.h"

namespace tqtool {
namespace {

TEST(JsonReaderTest, ReadsObjectsArraysAndScalars) {
  const JsonParse parsed = read_json(
      " {\"blocks\": {\"0\": \"00FF\"}, \"list\": [1, -2, true, false, null], "
      "\"text\": \"a\\\"b\\\\c\\n\\u00e9\\u0041\"} ");
  ASSERT_TRUE(parsed.value) << parsed.error;
  const JsonRead& json = *parsed.value;
  // find() returns a null pointer for a missing member, so this is asserted before the result is
  // followed.
  ASSERT_NE(json.find("blocks"), nullptr);
  EXPECT_EQ(json.find("blocks")->find("0")->text, "00FF");
  const JsonRead& list = *json.find("list");
  ASSERT_EQ(list.items.size(), 5u);
  EXPECT_EQ(list.items[0].number, 1);
  EXPECT_EQ(list.items[1].number, -2);
  EXPECT_TRUE(list.items[2].boolean);
  EXPECT_EQ(list.items[2].kind, JsonRead::Kind::kBool);
  EXPECT_EQ(list.items[4].kind, JsonRead::Kind::kNull);
  EXPECT_EQ(json.find("text")->text,
            "a\"b\\c\n\xC3\xA9"
            "A");
  EXPECT_EQ(json.find("missing"), nullptr);
}

// Places count from 1. In {"a" 1} the colon is missed at the 1, character 6, while a text that
// ends too early is reported one past its end, as { is at character 2.
TEST(JsonReaderTest, RefusesMalformedTextsWithThePlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "character 1: the text ends where a value should stand"},
      {"{", "character 2: a member name is missing"},
      {"{\"a\" 1}", "character 6: a colon is missing after a member name"},
      {"[1 2]", "character 4: a comma or ] is missing in an array"},
      {"\"open", "character 6: a string is not closed"},
      {"tru", "character 1: not a JSON value"},
      {"1.5", "character 2: only whole numbers are expected"},
      {"{} {}", "character 4: more text after the value"},
      {"\"\\q\"", "character 4: an unknown escape inside a string"},
      {"\"\\u12\"", "character 4: a \\u escape needs four hex digits"},
  };
  for (const auto& [text, error] : cases) {
    const JsonParse parsed = read_json(text);
    EXPECT_FALSE(parsed.value) << text;
    EXPECT_EQ(parsed.error, error) << text;
  }
}

TEST(JsonReaderTest, DeepNestingIsRefusedNotFollowed) {
  // The brackets balance, so depth is the only reason to refuse this text. A reader that recursed
  // once per bracket without a bound could exhaust the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const JsonParse parsed = read_json(deep);
  EXPECT_FALSE(parsed.value);
  EXPECT_NE(parsed.error.find("nested too deeply"), std::string::npos) << parsed.error;
  // Ten levels must still be read, so the bound may not be set below that.
  EXPECT_TRUE(read_json(std::string(10, '[') + std::string(10, ']')).value);
}

}  // namespace
}  // namespace tqtool
