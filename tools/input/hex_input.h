// Hex text as a user types it on the command line, and hex text for output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tqtool {

// Hex digits in either case; spaces, colons and dashes between the digits are
// ignored so that "FF:FF:FF" and "ff ff ff" read the same. Gives nothing for
// any other character or an odd number of digits.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);

// As parse_hex, but only exactly `count` bytes are accepted.
std::optional<std::vector<std::uint8_t>> parse_hex_exact(std::string_view text, std::size_t count);

// Upper-case hex, two digits per byte, with `separator` between the bytes
// when it is not NUL.
std::string format_hex(std::span<const std::uint8_t> bytes, char separator = '\0');

// The bytes as text: printable ASCII as it is, anything else as a dot.
std::string printable_text(std::span<const std::uint8_t> bytes);

}  // namespace tqtool
