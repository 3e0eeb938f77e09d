/*
 * Parses a JSON text by recursive descent into a tree of JsonNode values that own their strings.
 * One position moves forward through the text; the helpers consume from it, and parse_value calls
 * itself for members and items. A failure at any depth comes back as an empty optional and ends
 * the parse, so no partial tree gets out. Numbers are whole numbers only, which is narrower than
 * JSON itself.
 */
#include "tools/support/json_check.h"

#include <cctype>

namespace tqtool::testing {
namespace {

// Holds a view and not a copy, so the text must outlive the object; parse_json uses it within a
// single call.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonNode> document() {
    auto value = parse_value();
    skip_blanks();
    // Text left over after the value is an error; this check is what refuses "{} {}" and "1.5".
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  // Blanks are skipped even when the character is not found, so a failed take can be followed
  // directly by a take of another character.
  bool take(char c) {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // Matches a prefix only. In "truex" the word is taken, and the leftover x is then refused by
  // whoever expects a comma, a bracket or the end.
  bool take_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<std::string> parse_string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      // A raw control character inside a string is not valid JSON, so a newline the tool forgot to
      // escape shows up as a failed parse.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          const unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          at_ += 4;
          // The tool escapes only control characters this way.
          if (code > 0x7F) return std::nullopt;
          out += static_cast<char>(code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<JsonNode> parse_value() {
    skip_blanks();
    if (at_ >= text_.size()) return std::nullopt;
    JsonNode node;
    const char c = text_[at_];
    if (c == '{') {
      node.kind = JsonNode::Kind::kObject;
      ++at_;
      if (take('}')) return node;
      do {
        auto key = parse_string();
        if (!key || !take(':')) return std::nullopt;
        auto value = parse_value();
        if (!value) return std::nullopt;
        // When a key comes twice, the later value replaces the earlier one.
        node.members[*key] = std::move(*value);
      } while (take(','));
      if (!take('}')) return std::nullopt;
    } else if (c == '[') {
      node.kind = JsonNode::Kind::kArray;
      ++at_;
      if (take(']')) return node;
      do {
        auto value = parse_value();
        if (!value) return std::nullopt;
        node.items.push_back(std::move(*value));
      } while (take(','));
      if (!take(']')) return std::nullopt;
    } else if (c == '"') {
      auto text = parse_string();
      if (!text) return std::nullopt;
      node.kind = JsonNode::Kind::kString;
      node.text = std::move(*text);
    } else if (take_word("true")) {
      node.kind = JsonNode::Kind::kBool;
      node.boolean = true;
    } else if (take_word("false")) {
      node.kind = JsonNode::Kind::kBool;
    } else if (take_word("null")) {
      node.kind = JsonNode::Kind::kNull;
    } else {
      const std::size_t start = at_;
      if (text_[at_] == '-') ++at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
      // At least one digit is needed: this refuses a lone minus sign and also any character that
      // starts no value, such as the bracket in "[1,]".
      if (at_ == start || (at_ == start + 1 && text_[start] == '-')) return std::nullopt;
      node.kind = JsonNode::Kind::kNumber;
      node.number = std::stoll(std::string(text_.substr(start, at_ - start)));
    }
    return node;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonNode& JsonNode::operator[](const std::string& key) const {
  // Static, so the returned reference stays valid and lookups can be chained through a missing
  // member.
  static const JsonNode kNone;
  const auto found = members.find(key);
  return found == members.end() ? kNone : found->second;
}

std::optional<JsonNode> parse_json(std::string_view text) {
  return Reader(text).document();
}

}  // namespace tqtool::testing
