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

// Why parse_hex (or parse_hex_exact with `count`) refuses the text, as a
// clause: "G (character 5) is not a hex digit", "a separator (character 3)
// splits a byte", "it has an odd number of hex digits (31)", "it holds 15
// bytes, not 16". Empty when the text is accepted.
std::string hex_fault(std::string_view text, std::optional<std::size_t> count = std::nullopt);

// Upper-case hex, two digits per byte, with `separator` between the bytes
// when it is not NUL.
std::string format_hex(std::span<const std::uint8_t> bytes, char separator = '\0');

// The bytes as text: printable ASCII as it is, anything else as a dot.
std::string printable_text(std::span<const std::uint8_t> bytes);

}  // namespace tqtool
