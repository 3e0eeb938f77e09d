// The two value formats. Mifare Classic: the value, its complement and the
// value again, then an address byte, its complement, the address and its
// complement. 16-bit: two records of value and complements at the start of
// block 4, each named in the decrement command by a number of its own.
#pragma once

#include <cstdint>
#include <optional>

#include "card/blocks.h"

namespace tq {

inline constexpr std::uint8_t kSixteenBitValueBlock = 4;
inline constexpr std::uint8_t kFirstRecordName = 4;
inline constexpr std::uint8_t kSecondRecordName = 5;

// Mifare Classic value block holding value, with address in its address bytes.
Block classic_value_block(std::uint32_t value, std::uint8_t address);
// Whether the value copies (bytes 0-3, 8-11) and the address copies (12 and
// 14, 13 and 15) agree. The complemented value in bytes 4-7 and the relation
// of byte 13 to byte 12 are deliberately left unchecked, so a block damaged
// only there still reads.
bool classic_value_consistent(BlockIn block);
// The value of a Mifare Classic value block (bytes 0-3).
std::uint32_t classic_value(BlockIn block);

// Block 4 holding value in its first record; the second record and the rest
// are 0xFF, so the first record is the one read back.
Block sixteen_bit_value_block(std::uint16_t value);

struct ValueRecord {
  std::uint8_t name;
  std::uint16_t value;
};
// The first valid record of a 16-bit block (the first wins when both are).
std::optional<ValueRecord> valid_record(BlockIn block);

// Reads block 4 and picks its valid record: 0, the read's own failure, or
// no_record when neither record is valid. record is written only on 0.
std::int16_t read_value_record(Session& session, std::int16_t no_record, ValueRecord& record);

}  // namespace tq
