/*
 * Parses a whole JSON text into a tree of JsonRead values by recursive descent. read_json makes a
 * Reader, whose read() calls read_value; this chooses a method by the first character, and arrays
 * and objects call it again one level deeper. The methods share the position at_, and a failure
 * travels up as false while fail() keeps its message and place. A Reader serves for one text only,
 * since position and error are not reset.
 */
#include "files/json_reader.h"

#include <charconv>

namespace tqtool {
namespace {

constexpr int kMaxDepth = 32;  // the companion nests three levels; anything far deeper is not ours

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonParse read() {
    JsonParse parse;
    JsonRead value;
    skip_blanks();
    if (read_value(value, 0)) {
      skip_blanks();
      // The value must be the whole text: for "1 2" the position stops at the 2 and the text is
      // refused.
      if (at_ == text_.size()) {
        parse.value = std::move(value);
        return parse;
      }
      fail("more text after the value");
    }
    // error_at_ counts from 0, the message from 1.
    parse.error = "character " + std::to_string(error_at_ + 1) + ": " + error_;
    return parse;
  }

 private:
  // Only the first failure is kept, so a caller further up cannot replace the exact place with a
  // vaguer one. The result is false so that callers can return it directly.
  bool fail(const char* why) {
    if (error_.empty()) {
      error_ = why;
      error_at_ = at_;
    }
    return false;
  }

  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. In "truex"
  // the word is taken and the caller then refuses the x.
  bool take_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return fail("not a JSON value");
    at_ += word.size();
    return true;
  }

  bool read_value(JsonRead& value, int depth) {
    // The top value has depth 0, so 33 arrays may stand inside one another, but a value in the
    // innermost is refused. This bounds the recursion, and with it the stack used.
    if (depth > kMaxDepth) return fail("nested too deeply");
    if (at_ >= text_.size()) return fail("the text ends where a value should stand");
    const char c = text_[at_];
    if (c == '{') return read_object(value, depth);
    if (c == '[') return read_array(value, depth);
    if (c == '"') {
      value.kind = JsonRead::Kind::kString;
      return read_string(value.text);
    }
    if (c == 't' || c == 'f') {
      value.kind = JsonRead::Kind::kBool;
      value.boolean = c == 't';
      return take_word(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value.kind = JsonRead::Kind::kNull;
      return take_word("null");
    }
    return read_number(value);
  }

  bool read_number(JsonRead& value) {
    const char* first = text_.data() + at_;
    const char* last = text_.data() + text_.size();
    // A number that does not fit in 64 signed bits sets error instead of wrapping round. A leading
    // plus sign is refused as well.
    const auto [end, error] = std::from_chars(first, last, value.number);
    if (error != std::errc{} || end == first) return fail("not a JSON value");
    at_ += static_cast<std::size_t>(end - first);
    // from_chars stops quietly at the first character it cannot use, so without this test 1.5
    // would first be taken as 1.
    if (end < last && (*end == '.' || *end == 'e' || *end == 'E')) {
      return fail("only whole numbers are expected");
    }
    value.kind = JsonRead::Kind::kNumber;
    return true;
  }

  // The size of the code decides the number of bytes: 0xE9 is below 0x800 and becomes the two
  // bytes C3 A9.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Must be called with at_ on the opening quote; on success at_ stands just after the closing
  // one. The text is appended, so out should start empty.
  bool read_string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text would
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) break;
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          const char* first = text_.data() + at_;
          if (text_.size() - at_ < 4) return fail("a \\u escape needs four hex digits");
          const auto [end, error] = std::from_chars(first, first + 4, code, 16);
          // All four characters must be used: for "12G4" the parse stops after 12 and end gives it
          // away.
          if (error != std::errc{} || end != first + 4) {
            return fail("a \\u escape needs four hex digits");
          }
          at_ += 4;
          append_utf8(out, code);
          break;
        }
        default:
          return fail("an unknown escape inside a string");
      }
    }
    return fail("a string is not closed");
  }

  bool read_array(JsonRead& value, int depth) {
    value.kind = JsonRead::Kind::kArray;
    ++at_;
    skip_blanks();
    // The empty array is settled before the loop. Inside it a value must follow each comma, so
    // "[1,]" is refused.
    if (take(']')) return true;
    while (true) {
      JsonRead item;
      skip_blanks();
      if (!read_value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      skip_blanks();
      if (take(']')) return true;
      if (!take(',')) return fail("a comma or ] is missing in an array");
    }
  }

  bool read_object(JsonRead& value, int depth) {
    value.kind = JsonRead::Kind::kObject;
    ++at_;
    skip_blanks();
    if (take('}')) return true;
    while (true) {
      skip_blanks();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"') return fail("a member name is missing");
      if (!read_string(key)) return false;
      skip_blanks();
      if (!take(':')) return fail("a colon is missing after a member name");
      skip_blanks();
      JsonRead member;
      if (!read_value(member, depth + 1)) return false;
      // A repeated name is kept as a further member; find then returns the first one.
      value.members.emplace_back(std::move(key), std::move(member));
      skip_blanks();
      if (take('}')) return true;
      if (!take(',')) return fail("a comma or } is missing in an object");
    }
  }

  // Only a view: the caller's text must outlive the Reader. The strings in the result are copies
  // and do not depend on it.
  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
  std::size_t error_at_ = 0;
};

}  // namespace

// The pointer leads into members, so it is valid only while this value lives and its members stay
// unchanged.
const JsonRead* JsonRead::find(std::string_view key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

JsonParse read_json(std::string_view text) {
  return Reader(text).read();
}

}  // namespace tqtool
