/*
 * Turns the seven clock bytes into fourteen digits and back, one digit per nibble, so the byte
 * 0x25 stands as "25".
 */
#include "device/clock_text.h"

#include "tqreader.h"

namespace tq {
namespace {

constexpr int kDecimal = 10;

char nibble_digit(unsigned nibble) {
  return static_cast<char>('0' + nibble % kDecimal);
}

int decimal_digit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

void clock_to_text(std::span<const std::uint8_t, kClockBytes> clock,
                   std::span<char, kClockTextLength> text) {
  for (std::size_t i = 0; i < kClockBytes; ++i) {
    text[2 * i] = nibble_digit(clock[i] >> 4);
    text[2 * i + 1] = nibble_digit(clock[i] & 0x0Fu);
  }
}

std::int16_t text_to_clock(const char* text, ClockBytes& clock) {
  for (std::size_t i = 0; i < kClockBytes; ++i) {
    const int high = decimal_digit(text[2 * i]);
    // Returns before the second digit is fetched, so a short text is not read past its NUL.
    if (high < 0) return TQ_ERR_PARAM;
    const int low = decimal_digit(text[2 * i + 1]);
    if (low < 0) return TQ_ERR_PARAM;
    // '5' and '9' give 5 * 16 + 9 = 0x59. Bytes packed before a failure stay in clock.
    clock[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return TQ_OK;
}

}  // namespace tq
