/*
 * Builds, checks and decodes value blocks in both formats. Apart from read_value_record, which
 * fetches the block through read_card_block and passes it to valid_record, the functions work on
 * bytes in memory only. Decoding a classic block does not check it, so callers run
 * classic_value_consistent before classic_value.
 */
#include "card/value_block.h"

#include <algorithm>
#include <span>

#include "card/little_endian.h"
#include "tqreader.h"

namespace tq {
namespace {

constexpr std::uint8_t kUnusedByte = 0xFF;

constexpr std::uint8_t complement(std::uint8_t byte) {
  return static_cast<std::uint8_t>(~byte);
}

// A 16-bit record: value low, value high, and the complement of each.
std::optional<std::uint16_t> record_value(std::span<const std::uint8_t, 4> record) {
  // A record of four 0xFF bytes fails here, since the complement of FF is 00; filler is never
  // taken for a value.
  if (record[2] != complement(record[0]) || record[3] != complement(record[1])) return std::nullopt;
  return le16(record.first<2>());
}

}  // namespace

// Value 5 at address 4 gives 05 00 00 00, FA FF FF FF, 05 00 00 00, 04 FB 04 FB.
Block classic_value_block(std::uint32_t value, std::uint8_t address) {
  Block block{};
  put_le32(std::span(block).subspan<0, 4>(), value);
  std::transform(block.begin(), block.begin() + 4, block.begin() + 4, complement);
  std::copy_n(block.begin(), 4, block.begin() + 8);
  block[12] = address;
  block[13] = complement(address);
  block[14] = address;
  block[15] = complement(address);
  return block;
}

bool classic_value_consistent(BlockIn block) {
  return std::equal(block.begin(), block.begin() + 4, block.begin() + 8) &&
         block[12] == block[14] && block[13] == block[15];
}

std::uint32_t classic_value(BlockIn block) {
  return le32(block.first<4>());
}

Block sixteen_bit_value_block(std::uint16_t value) {
  Block block;
  block.fill(kUnusedByte);
  // Must follow the fill, which would erase it; 1000 is stored as E8 03 17 FC.
  put_le16(std::span(block).subspan<0, 2>(), value);
  block[2] = complement(block[0]);
  block[3] = complement(block[1]);
  return block;
}

std::optional<ValueRecord> valid_record(BlockIn block) {
  if (const auto value = record_value(block.subspan<0, 4>())) {
    return ValueRecord{kFirstRecordName, *value};
  }
  if (const auto value = record_value(block.subspan<4, 4>())) {
    return ValueRecord{kSecondRecordName, *value};
  }
  return std::nullopt;
}

std::int16_t read_value_record(Session& session, std::int16_t no_record, ValueRecord& record) {
  Block block{};
  if (std::int16_t result = read_card_block(session, kSixteenBitValueBlock, block)) return result;
  const std::optional<ValueRecord> found = valid_record(block);
  if (!found) return no_record;
  record = *found;
  return TQ_OK;
}

}  // namespace tq
