/*
 * Reads typed hex into bytes, explains why a text is refused, and writes bytes as hex or as plain
 * characters. parse_hex gives only a yes or no with the bytes, while hex_fault walks the text
 * again to name the first fault. The two share is_separator and digit_value but keep separate
 * loops, so a change to the accepted syntax has to be made in both.
 */
#include "input/hex_input.h"

#include <cstdio>

namespace tqtool {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_separator(char c) {
  return c == ' ' || c == ':' || c == '-';
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // The first digit of a byte while it waits for its second, or -1 between bytes. For "4F" it
  // holds 4, and then 4 * 16 + 15 = 79 is stored.
  int high = -1;
  for (char c : text) {
    if (is_separator(c)) {
      // A separator may stand only between whole bytes.
      if (high >= 0) return std::nullopt;
      continue;
    }
    const int value = digit_value(c);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  // An empty text, or one of separators only, gives an empty list rather than nothing.
  return bytes;
}

std::optional<std::vector<std::uint8_t>> parse_hex_exact(std::string_view text, std::size_t count) {
  auto bytes = parse_hex(text);
  if (!bytes || bytes->size() != count) return std::nullopt;
  return bytes;
}

std::string hex_fault(std::string_view text, std::optional<std::size_t> count) {
  std::size_t digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::string place = " (character " + std::to_string(i + 1) + ")";
    if (is_separator(c)) {
      // An odd count here is the same state as a waiting high digit in parse_hex.
      if (digits % 2 == 1) return "a separator" + place + " splits a byte";
      continue;
    }
    if (digit_value(c) < 0) {
      const bool printable = c > ' ' && c < 0x7F;
      char shown[8];
      // A blank or control character, or a byte above ASCII, is shown by its code, as it could not
      // be read in the message.
      std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(c));
      return (printable ? std::string(1, c) : std::string(shown)) + place + " is not a hex digit";
    }
    ++digits;
  }
  if (digits % 2 == 1) {
    return "it has an odd number of hex digits (" + std::to_string(digits) + ")";
  }
  // The count is even by now, so the halving is exact; 30 digits are 15 bytes.
  if (count && digits / 2 != *count) {
    return "it holds " + std::to_string(digits / 2) + " byte" + (digits == 2 ? "" : "s") +
           ", not " + std::to_string(*count);
  }
  return {};
}

std::string format_hex(std::span<const std::uint8_t> bytes, char separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Two digits and a separator per byte is the most that is needed, so the text does not grow in
  // the loop.
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && separator != '\0') text += separator;
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string printable_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    // 0x7F is a control character and becomes a dot, as do all bytes above it.
    text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  }
  return text;
}

}  // namespace tqtool
