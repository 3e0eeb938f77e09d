/*
 * Builds a tree of JSON values and prints it. set() and push() grow objects and arrays, and dump()
 * walks the tree through the recursive write(), which appends to one shared string. A default
 * value is null, so an empty container has to start from object() or array() to print as {} or [].
 */
#include "format/json_value.h"

#include <cstdio>

namespace tqtool {

// Keeps the members as listed, without the check for repeated names that set() makes.
Json Json::object(std::initializer_list<std::pair<std::string, Json>> members) {
  Json json;
  json.value_ = Object(members);
  return json;
}

Json Json::array(std::initializer_list<Json> items) {
  Json json;
  json.value_ = Array(items);
  return json;
}

// Any value that is not an object is dropped first, a number or an array as much as null. The
// linear search keeps members in the order they were added.
Json& Json::set(std::string key, Json value) {
  if (!std::holds_alternative<Object>(value_)) value_ = Object{};
  Object& members = std::get<Object>(value_);
  for (auto& [name, member] : members) {
    if (name == key) {
      member = std::move(value);
      return *this;
    }
  }
  members.emplace_back(std::move(key), std::move(value));
  return *this;
}

Json& Json::merge(const Json& other) {
  if (const auto* members = std::get_if<Object>(&other.value_)) {
    for (const auto& [key, value] : *members) set(key, value);
  }
  return *this;
}

// Like set(), replaces whatever is not an array with an empty one.
Json& Json::push(Json value) {
  if (!std::holds_alternative<Array>(value_)) value_ = Array{};
  std::get<Array>(value_).push_back(std::move(value));
  return *this;
}

std::string Json::dump() const {
  std::string out;
  write(out);
  return out;
}

void Json::write(std::string& out) const {
  if (std::holds_alternative<std::nullptr_t>(value_)) {
    out += "null";
  } else if (const bool* flag = std::get_if<bool>(&value_)) {
    out += *flag ? "true" : "false";
  } else if (const std::int64_t* number = std::get_if<std::int64_t>(&value_)) {
    out += std::to_string(*number);
  } else if (const std::string* text = std::get_if<std::string>(&value_)) {
    out += json_quote(*text);
  } else if (const Array* items = std::get_if<Array>(&value_)) {
    out += '[';
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (i > 0) out += ',';
      (*items)[i].write(out);
    }
    out += ']';
  } else {
    // The last alternative left; a new type in the variant needs a branch before this one, or
    // std::get throws.
    const Object& members = std::get<Object>(value_);
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out += ',';
      out += json_quote(members[i].first);
      out += ':';
      members[i].second.write(out);
    }
    out += '}';
  }
}

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // below. They pass through unchanged, so the text should be UTF-8.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace tqtool
