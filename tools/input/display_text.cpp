/*
 * Checks a text from left to right against the display's rules and returns a clause for the first
 * fault, counting characters from 1; the length is judged only after every character has passed.
 */
#include "input/display_text.h"

#include <cctype>

namespace tqtool {

std::string display_text_fault(std::string_view text) {
  std::size_t digits = 0;
  bool point_after_digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::string place = " (character " + std::to_string(i + 1) + ")";
    if (c == '.') {
      // So ".5" is refused at its first character.
      if (digits == 0) return "a decimal point" + place + " must follow a digit";
      // The flag is cleared by each digit, so "1.2." passes and "1.." fails at character 3.
      if (point_after_digit) return "a second decimal point" + place + " follows one digit";
      point_after_digit = true;
      continue;
    }
    // isxdigit is undefined for negative values, which a plain char may hold.
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      const bool printable = c > ' ' && c < 0x7F;
      return (printable ? std::string(1, c) : std::string("a blank or control character")) + place +
             " is not a hex digit or a decimal point";
    }
    ++digits;
    point_after_digit = false;
  }
  // Points are not counted: eight digits, each with its point, still fit.
  if (digits > kDisplayDigits) {
    return "it has " + std::to_string(digits) + " digits, but the display " +
           std::to_string(kDisplayDigits);
  }
  return {};
}

}  // namespace tqtool
