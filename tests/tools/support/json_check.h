// A small JSON reader for the tests: enough to parse tqtool's --json output
// back and look at its members.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tqtool::testing {

struct JsonNode {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonNode> items;
  std::map<std::string, JsonNode> members;

  // The member, or a null node when there is none.
  const JsonNode& operator[](const std::string& key) const;
  bool has(const std::string& key) const { return members.count(key) != 0; }
};

// The value that the whole text holds (blanks around it allowed), or nothing
// when the text is not exactly one JSON value.
std::optional<JsonNode> parse_json(std::string_view text);

}  // namespace tqtool::testing
