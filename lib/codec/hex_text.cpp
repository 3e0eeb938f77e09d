/*
 * Converts between bytes and hex text, one pair of digits per byte. Decoding goes through
 * hex_digit_value, whose -1 for a non-digit makes hex_to_bytes stop with TQ_ERR_PARAM.
 */
#include "codec/hex_text.h"

#include "tqreader.h"

namespace tq {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void bytes_to_hex(std::span<const std::uint8_t> bytes, std::span<char> text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // A text too small for the digits and the NUL is left untouched, and the caller gets no sign of
  // it.
  if (text.size() < 2 * bytes.size() + 1) return;
  std::size_t at = 0;
  for (std::uint8_t byte : bytes) {
    text[at++] = kDigits[byte >> 4];
    text[at++] = kDigits[byte & 0x0F];
  }
  text[at] = '\0';
}

std::int16_t hex_to_bytes(const char* text, std::size_t count, std::span<std::uint8_t> dest) {
  if (count % 2 != 0 || dest.size() < count / 2) return TQ_ERR_PARAM;
  for (std::size_t i = 0; i < count; i += 2) {
    const int high = hex_digit_value(text[i]);
    if (high < 0) return TQ_ERR_PARAM;
    const int low = hex_digit_value(text[i + 1]);
    if (low < 0) return TQ_ERR_PARAM;
    dest[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return TQ_OK;
}

}  // namespace tq
