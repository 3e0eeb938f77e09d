/*
 * Takes a 16-byte block apart into a value, an address byte and five pass or fail checks, and
 * builds such a block from a value and an address. decode_value_block returns a result even for a
 * block that breaks the format, so valid() or library_accepts() has to be asked before the value
 * is relied on. changed_value works on plain numbers only, and decode_value_records reads a
 * separate 16-bit layout without filling any checks.
 */
#include "format/value_block_format.h"

#include <cstdint>

namespace tqtool {
namespace {

// These index ValueDecoding::checks, so their number must match that array's size of five.
enum CheckIndex {
  kValueCopy,
  kValueInverted,
  kAddressCopy,
  kAddressInvertedCopy,
  kAddressInverted
};

}  // namespace

bool ValueDecoding::valid() const {
  for (const ValueCheck& check : checks) {
    if (!check.passed) return false;
  }
  return true;
}

// Leaves out both inversion checks, so it can accept a block that valid() refuses: in sixteen zero
// bytes the copies agree, but 0 is not the inverse of 0.
bool ValueDecoding::library_accepts() const {
  return checks[kValueCopy].passed && checks[kAddressCopy].passed &&
         checks[kAddressInvertedCopy].passed;
}

ValueDecoding decode_value_block(std::span<const std::uint8_t, 16> b) {
  ValueDecoding result;
  std::uint32_t value = 0;
  bool copy = true;
  bool inverted = true;
  for (int i = 0; i < 4; ++i) {
    // Widened before the shift so that a high byte reaches bit 31 as unsigned. Bytes 64 00 00 00
    // give 100.
    value |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    copy = copy && b[i] == b[i + 8];
    // ~ works on a promoted int, so the cast back to eight bits is needed for the comparison:
    // ~0x64 becomes 0x9B.
    inverted = inverted && b[i + 4] == static_cast<std::uint8_t>(~b[i]);
  }
  result.value = static_cast<std::int32_t>(value);
  result.address = b[12];
  result.checks[kValueCopy] = {"bytes 0-3 equal bytes 8-11", copy};
  result.checks[kValueInverted] = {"bytes 4-7 are the inverse of bytes 0-3", inverted};
  result.checks[kAddressCopy] = {"byte 14 equals byte 12", b[14] == b[12]};
  result.checks[kAddressInvertedCopy] = {"byte 15 equals byte 13", b[15] == b[13]};
  result.checks[kAddressInverted] = {"byte 13 is the inverse of byte 12",
                                     b[13] == static_cast<std::uint8_t>(~b[12])};
  return result;
}

Block build_value_block(std::int32_t value, std::uint8_t address) {
  Block block{};
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(bits >> (8 * i));
    block[i] = byte;
    block[i + 4] = static_cast<std::uint8_t>(~byte);
    block[i + 8] = byte;
  }
  block[12] = address;
  block[13] = static_cast<std::uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<std::uint8_t>(~address);
  return block;
}

std::optional<std::int32_t> changed_value(std::int32_t value, ValueChange change,
                                          std::uint32_t amount) {
  // In 64 bits neither negating the amount nor the sum below can overflow, so the range test sees
  // the true result: 2147483647 plus 1 is 2147483648 and gives nothing.
  const std::int64_t delta =
      change == ValueChange::kAdd ? std::int64_t{amount} : -std::int64_t{amount};
  const std::int64_t result = std::int64_t{value} + delta;
  if (result < INT32_MIN || result > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(result);
}

std::optional<ValueRecord> decode_value_records(std::span<const std::uint8_t, 16> block) {
  constexpr std::size_t kRecordSize = 4;
  for (int record = 0; record < 2; ++record) {
    // Record 1 is bytes 0-3 and record 2 bytes 4-7. Bytes 34 12 CB ED pass the test below and give
    // 0x1234.
    const auto bytes = block.subspan(static_cast<std::size_t>(record) * kRecordSize, kRecordSize);
    if (bytes[2] == static_cast<std::uint8_t>(~bytes[0]) &&
        bytes[3] == static_cast<std::uint8_t>(~bytes[1])) {
      return ValueRecord{static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8), record + 1};
    }
  }
  return std::nullopt;
}

}  // namespace tqtool
