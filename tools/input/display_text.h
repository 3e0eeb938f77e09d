// The text `display` shows: hex digits, each optionally followed by one
// decimal point, right-aligned on the reader's eight digit positions.
#pragma once

#include <string>
#include <string_view>

namespace tqtool {

inline constexpr std::size_t kDisplayDigits = 8;

// Why the display cannot show the text, as a clause ("G (character 2) is not
// a hex digit", "it has 9 digits, but the display 8"), or empty when it can.
// An empty text is fine: it clears the display.
std::string display_text_fault(std::string_view text);

}  // namespace tqtool
