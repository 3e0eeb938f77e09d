// Reading JSON text back: enough for the files tqtool writes itself (the
// companion of a partial dump), and safe on any input: nesting is bounded and
// every malformed text is refused with the place where it went wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tqtool {

struct JsonRead {
  enum class Kind : unsigned char { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::int64_t number = 0;  // integers only; a fraction or exponent is refused
  std::string text;
  std::vector<JsonRead> items;
  std::vector<std::pair<std::string, JsonRead>> members;  // in the order given

  // The member of an object, or nothing.
  const JsonRead* find(std::string_view key) const;
};

struct JsonParse {
  std::optional<JsonRead> value;
  std::string error;  // "character 17: a string is not closed", when value is empty
};

// The one value that the whole text holds, blanks around it allowed.
JsonParse read_json(std::string_view text);

}  // namespace tqtool
