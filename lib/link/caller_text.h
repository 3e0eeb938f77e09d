// Writing a text into a caller's buffer of documented room, as the tqx_
// calls that answer in words do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tq {

// `words` with a NUL into `text`, which has `room` characters (at least 1);
// a longer text is cut, so the documented room is always enough.
inline void write_caller_text(std::string_view words, char* text, std::size_t room) {
  const std::size_t length = std::min(words.size(), room - 1);
  std::memcpy(text, words.data(), length);
  text[length] = '\0';
}

}  // namespace tq
