// Hex text, as every hex twin of the exports takes and gives it: two
// characters per byte, high nibble first; upper case and NUL-terminated on
// output, either case accepted on input, exactly the counted characters read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

// Writes 2 * bytes.size() upper-case hex digits and a NUL. The text must hold
// at least 2 * bytes.size() + 1 characters; nothing is written past that.
void bytes_to_hex(std::span<const std::uint8_t> bytes, std::span<char> text);

// Converts the first `count` characters of text (count even) into count / 2
// bytes at the start of dest. Returns 0, or -48 at the first character that
// is not a hex digit (the pairs before it are already stored), for an odd
// count, or for a dest too small. Reads no character past the counted ones.
std::int16_t hex_to_bytes(const char* text, std::size_t count, std::span<std::uint8_t> dest);

// The value of one hex digit in either case, or -1.
int hex_digit_value(char c);

}  // namespace tq
