// tqdeshex: one DES block with the key, the data and the result as hex text.
#include <array>
#include <cstddef>

#include "codec/des_block.h"
#include "tqreader.h"

namespace tq {
namespace {

constexpr std::size_t kBlockBytes = 8;
constexpr std::size_t kBlockText = 2 * kBlockBytes;

using Block = std::array<std::uint8_t, kBlockBytes>;

char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A digit's value by plain arithmetic, without a validity test, so any other
// character still gives some byte: "G0" gives 0x00, two spaces 0xF0.
std::uint8_t digit_value(char c) {
  const auto code = static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(code <= '9' ? code - '0' : code - 'A' + 10);
}

// Upper-cases the first 16 characters of text in place and converts them
// into 8 bytes. A text that ends sooner is read up to its NUL only; the
// missing characters count as "0" and nothing from the NUL on is touched.
// Only a character that changes is stored back, so a text already in upper
// case may sit in read-only memory (a string literal).
Block text_to_block(std::span<char, kBlockText> text) {
  std::array<char, kBlockText> digits;
  digits.fill('0');
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    digits[i] = upper_case(text[i]);
    if (digits[i] != text[i]) text[i] = digits[i];
  }
  Block block{};
  for (std::size_t k = 0; k < block.size(); ++k) {
    block[k] =
        static_cast<std::uint8_t>(digit_value(digits[2 * k]) << 4 | digit_value(digits[2 * k + 1]));
  }
  return block;
}

// 16 upper-case hex digits, with no NUL after them.
void block_to_text(const Block& block, std::span<char, kBlockText> text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t k = 0; k < block.size(); ++k) {
    text[2 * k] = kDigits[block[k] >> 4];
    text[2 * k + 1] = kDigits[block[k] & 0x0F];
  }
}

}  // namespace
}  // namespace tq

extern "C" TQ_API int16_t TQ_CALL tqdeshex(char* key, char* data, char* out, int16_t mode) {
  if (key == nullptr || data == nullptr || out == nullptr) return TQ_ERR_PARAM;
  using tq::kBlockText;
  const tq::Block key_bytes = tq::text_to_block(std::span<char, kBlockText>(key, kBlockText));
  const tq::Block data_bytes = tq::text_to_block(std::span<char, kBlockText>(data, kBlockText));
  tq::Block result{};
  tq::des_block(key_bytes, data_bytes, result, mode);
  tq::block_to_text(result, std::span<char, kBlockText>(out, kBlockText));
  return TQ_OK;
}
