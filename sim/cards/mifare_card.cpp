/*
 * Sets up a card's memory from an image or as factory-fresh, then answers reads, writes and value
 * operations through one chain of checks. The card must be active and one sector authenticated;
 * check_block tests this before an operation, and the access code in the sector's trailer decides
 * the rest. Increment, decrement and restore only compute into transfer_buffer_, and transfer puts
 * the result into a block. The authenticated sector and that buffer are lost together when the
 * card leaves the active state or authenticates again.
 */
#include "cards/mifare_card.h"

#include <algorithm>
#include <stdexcept>

#include "cards/access_conditions.h"
#include "cards/status_bytes.h"
#include "cards/value_block.h"

namespace tq::sim {
namespace {

constexpr std::size_t kSmallSectorBlocks = 4;
constexpr std::size_t kLargeSectorBlocks = 16;
constexpr std::size_t kSmallSectors = 32;  // sectors 0 to 31 of a 4K card hold 4 blocks
constexpr std::uint8_t kCascadeTag = 0x88;
constexpr std::uint8_t kSakCascade = 0x04;  // select answer: serial not complete yet
// Bytes 6 to 15 of a fresh trailer. The access code is decoded from bytes 6 to 8, and authenticate
// compares key B with bytes 10 to 15.
constexpr std::array<std::uint8_t, 10> kFactoryTrailerTail{0xFF, 0x07, 0x80, 0x69, 0xFF,
                                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

std::size_t memory_size(CardType type) {
  return type == CardType::classic_4k ? 4096 : 1024;
}

// The answer to the select that completes the serial; the constructor also stores it in the
// manufacturer block.
std::uint8_t sak_of(CardType type) {
  return type == CardType::classic_4k ? 0x18 : 0x08;
}

}  // namespace

MifareCard::MifareCard(const CardSpec& card_spec)
    : type_(card_spec.type), uid_(card_spec.uid), memory_(memory_size(card_spec.type)) {
  // Other lengths must stop here: serial() subtracts 4 from the length, and cascade_bytes()
  // indexes bytes by these two lengths.
  if (uid_.size() != 4 && uid_.size() != 7) {
    throw std::invalid_argument("a card serial has 4 or 7 bytes");
  }
  if (!card_spec.image.empty()) {
    if (card_spec.image.size() != memory_.size()) {
      throw std::invalid_argument("the card image does not match the card's memory size");
    }
    // An image is taken as it stands, block 0 included; the serial the card answers with still
    // comes from card_spec.uid.
    std::copy(card_spec.image.begin(), card_spec.image.end(), memory_.begin());
    return;
  }
  // Factory-fresh: the manufacturer block, then transport trailers.
  std::copy(uid_.begin(), uid_.end(), memory_.begin());
  // A four-byte serial is followed by the XOR of its bytes, so 01 02 03 04 gives 04. After a
  // seven-byte serial this place stays zero.
  if (uid_.size() == 4) memory_[4] = uid_[0] ^ uid_[1] ^ uid_[2] ^ uid_[3];
  memory_[uid_.size() + 1] = sak_of(type_);
  // The type number is stored low byte first: at bytes 6 and 7 after a four-byte serial, at 9 and
  // 10 after a seven-byte one.
  memory_[uid_.size() + 2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(type_));
  memory_[uid_.size() + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(type_) >> 8);
  for (std::size_t sector = 0; sector < sector_count(); ++sector) {
    auto trailer = block(trailer_block(sector));
    std::fill(trailer.begin(), trailer.begin() + 6, std::uint8_t{0xFF});
    std::copy(kFactoryTrailerTail.begin(), kFactoryTrailerTail.end(), trailer.begin() + 6);
  }
}

std::uint32_t MifareCard::serial() const {
  // For a seven-byte serial this starts at byte 3, the first byte of cascade level 2. Bytes 11 22
  // 33 44 make 0x44332211.
  const std::size_t first = uid_.size() - 4;
  std::uint32_t serial = 0;
  for (std::size_t i = 0; i < 4; ++i)
    serial |= static_cast<std::uint32_t>(uid_[first + i]) << (8 * i);
  return serial;
}

std::optional<std::array<std::uint8_t, 4>> MifareCard::cascade_bytes(int level) const {
  if (level == 1 && uid_.size() == 4) return std::array{uid_[0], uid_[1], uid_[2], uid_[3]};
  // The tag takes the first place, so level 1 carries three bytes of a seven-byte serial and level
  // 2 the other four.
  if (level == 1) return std::array{kCascadeTag, uid_[0], uid_[1], uid_[2]};
  if (level == 2 && uid_.size() == 7) return std::array{uid_[3], uid_[4], uid_[5], uid_[6]};
  return std::nullopt;
}

std::uint8_t MifareCard::select_answer(int level) const {
  if (level == 1 && uid_.size() == 7) return kSakCascade;
  return sak_of(type_);
}

std::size_t MifareCard::sector_count() const {
  const std::size_t blocks = block_count();
  // 64 blocks give 64 / 4 = 16 sectors; 256 blocks give 32 + (256 - 128) / 16 = 40.
  if (blocks <= kSmallSectors * kSmallSectorBlocks) return blocks / kSmallSectorBlocks;
  return kSmallSectors + (blocks - kSmallSectors * kSmallSectorBlocks) / kLargeSectorBlocks;
}

// There is no range check: n must be below block_count(). The span points into memory_, so writing
// through it changes the card.
std::span<std::uint8_t, 16> MifareCard::block(std::size_t n) {
  return std::span<std::uint8_t, 16>(memory_.data() + 16 * n, 16);
}

std::span<const std::uint8_t, 16> MifareCard::block(std::size_t n) const {
  return std::span<const std::uint8_t, 16>(memory_.data() + 16 * n, 16);
}

// Block 127 is in sector 31, block 128 in sector 32 and block 144 in sector 33. The result is not
// checked against sector_count().
std::size_t MifareCard::sector_of(std::size_t block) const {
  if (block < kSmallSectors * kSmallSectorBlocks) return block / kSmallSectorBlocks;
  return kSmallSectors + (block - kSmallSectors * kSmallSectorBlocks) / kLargeSectorBlocks;
}

std::size_t MifareCard::first_block(std::size_t sector) const {
  if (sector < kSmallSectors) return sector * kSmallSectorBlocks;
  return kSmallSectors * kSmallSectorBlocks + (sector - kSmallSectors) * kLargeSectorBlocks;
}

// Sector 1 ends at block 4 + 4 - 1 = 7, sector 32 at block 128 + 16 - 1 = 143.
std::size_t MifareCard::trailer_block(std::size_t sector) const {
  return first_block(sector) + (sector < kSmallSectors ? kSmallSectorBlocks : kLargeSectorBlocks) -
         1;
}

void MifareCard::set_state(CardState state) {
  // Going to ready also clears the cascade progress, so set_cascade_done has to come after this
  // call, not before it.
  if (state != CardState::active) {
    drop_authentication();
    cascade_done_ = 0;
  }
  state_ = state;
}

void MifareCard::drop_authentication() {
  auth_sector_.reset();
  transfer_buffer_.reset();
}

std::optional<KeyType> MifareCard::authenticated_key() const {
  if (!auth_sector_) return std::nullopt;
  return auth_key_;
}

std::uint8_t MifareCard::authenticate(KeyType key_type, std::size_t sector, const Key& key) {
  // Dropped before any check, so a failed attempt also costs the earlier authentication and a
  // value not yet transferred.
  drop_authentication();
  // The sector is checked before its trailer is looked up, because block() does not check its
  // index.
  if (state_ != CardState::active || sector >= sector_count()) return status::kAuthFailed;
  const auto trailer = block(trailer_block(sector));
  const auto stored = trailer.subspan(key_type == KeyType::a ? 0 : 10, 6);
  if (!std::equal(stored.begin(), stored.end(), key.begin())) return status::kAuthFailed;
  auth_sector_ = sector;
  auth_key_ = key_type;
  return status::kOk;
}

std::optional<std::uint8_t> MifareCard::trailer_code(std::size_t sector) const {
  const auto codes = decode_access(block(trailer_block(sector)).subspan<6, 3>());
  if (!codes) return std::nullopt;
  return (*codes)[3];
}

std::optional<std::uint8_t> MifareCard::block_code(std::size_t block) const {
  const std::size_t sector = sector_of(block);
  const auto codes = decode_access(this->block(trailer_block(sector)).subspan<6, 3>());
  if (!codes) return std::nullopt;
  if (is_trailer(block)) return (*codes)[3];
  const std::size_t offset = block - first_block(sector);
  // A 16-block sector gives each data code to a group of five blocks.
  return (*codes)[sector < kSmallSectors ? offset : offset / 5];
}

std::uint8_t MifareCard::check_block(std::size_t block) const {
  // The range comes first, since the sector lookup below relies on a block that is on the card.
  if (block >= block_count()) return status::kBadParameter;
  if (state_ != CardState::active || !auth_sector_ || *auth_sector_ != sector_of(block)) {
    return status::kAccessDenied;
  }
  const auto trailer = trailer_code(*auth_sector_);
  // Past this point the access bytes are known to decode, which is why callers dereference
  // block_code() without testing it.
  if (!trailer) return status::kAccessDenied;
  // Where key B can be read it serves as data, not as a key. Authenticating with it succeeds, but
  // every checked operation is then refused.
  if (auth_key_ == KeyType::b && key_b_readable(*trailer)) return status::kAccessDenied;
  return status::kOk;
}

std::uint8_t MifareCard::read(std::size_t block, Block& out) const {
  if (const std::uint8_t checked = check_block(block); checked != status::kOk) return checked;
  const auto code = *block_code(block);
  const auto stored = this->block(block);
  if (!is_trailer(block)) {
    if (!data_block_allows(code, BlockOp::read, auth_key_)) return status::kAccessDenied;
    std::copy(stored.begin(), stored.end(), out.begin());
    return status::kOk;
  }
  // Trailer: parts the key may not read come back as zeros; key A never shows.
  const bool access = trailer_allows_read(code, TrailerPart::access, auth_key_);
  const bool key_b = trailer_allows_read(code, TrailerPart::key_b, auth_key_);
  if (!access && !key_b) return status::kAccessDenied;
  // Cleared only once something may be shown; on a refusal the caller's block is left untouched.
  out.fill(0);
  if (access) std::copy(stored.begin() + 6, stored.begin() + 10, out.begin() + 6);
  if (key_b) std::copy(stored.begin() + 10, stored.end(), out.begin() + 10);
  return status::kOk;
}

std::uint8_t MifareCard::write(std::size_t block, const Block& data) {
  if (const std::uint8_t checked = check_block(block); checked != status::kOk) return checked;
  if (block == 0) return status::kAccessDenied;  // the manufacturer block is read-only
  const auto code = *block_code(block);
  const auto stored = this->block(block);
  if (!is_trailer(block)) {
    if (!data_block_allows(code, BlockOp::write, auth_key_)) return status::kAccessDenied;
    std::copy(data.begin(), data.end(), stored.begin());
    return status::kOk;
  }
  // Trailer: each part is written only where the key may write it.
  const bool key_a = trailer_allows_write(code, TrailerPart::key_a, auth_key_);
  const bool access = trailer_allows_write(code, TrailerPart::access, auth_key_);
  const bool key_b = trailer_allows_write(code, TrailerPart::key_b, auth_key_);
  // All three rights come from the old access bytes, before anything is copied, so new ones count
  // from the next operation on. If the new bytes do not decode, check_block refuses the whole
  // sector from then on.
  if (!key_a && !access && !key_b) return status::kAccessDenied;
  if (key_a) std::copy(data.begin(), data.begin() + 6, stored.begin());
  if (access) std::copy(data.begin() + 6, data.begin() + 10, stored.begin() + 6);
  if (key_b) std::copy(data.begin() + 10, data.end(), stored.begin() + 10);
  return status::kOk;
}

std::uint8_t MifareCard::value_operation(std::size_t block, BlockOpKind op, std::uint32_t amount) {
  if (const std::uint8_t checked = check_block(block); checked != status::kOk) return checked;
  // Restore has no right of its own here and goes by the decrement right, as transfer does.
  const BlockOp right = op == BlockOpKind::increment ? BlockOp::increment : BlockOp::decrement;
  if (is_trailer(block) || !data_block_allows(*block_code(block), right, auth_key_)) {
    return status::kAccessDenied;
  }
  const auto value = parse_value_block(this->block(block));
  if (!value) return status::kValueError;
  std::uint32_t result = value->value;
  // Unsigned arithmetic wraps: 0xFFFFFFFF plus 1 gives 0, and 0 minus 1 gives 0xFFFFFFFF. Restore
  // leaves the value as read.
  if (op == BlockOpKind::increment) result += amount;
  if (op == BlockOpKind::decrement) result -= amount;
  // The block itself does not change until transfer. The address byte is kept too, so the target
  // block receives the source block's address.
  transfer_buffer_ = result;
  transfer_address_ = value->address;
  return status::kOk;
}

std::uint8_t MifareCard::increment(std::size_t block, std::uint32_t amount) {
  return value_operation(block, BlockOpKind::increment, amount);
}

std::uint8_t MifareCard::decrement(std::size_t block, std::uint32_t amount) {
  return value_operation(block, BlockOpKind::decrement, amount);
}

std::uint8_t MifareCard::restore(std::size_t block) {
  return value_operation(block, BlockOpKind::restore, 0);
}

std::uint8_t MifareCard::transfer(std::size_t block) {
  if (const std::uint8_t checked = check_block(block); checked != status::kOk) return checked;
  if (is_trailer(block) || block == 0 ||
      !data_block_allows(*block_code(block), BlockOp::decrement, auth_key_)) {
    return status::kAccessDenied;
  }
  // The target need not hold a value block already, but an earlier operation must have filled the
  // buffer under this same authentication.
  if (!transfer_buffer_) return status::kValueError;
  const Block value = make_value_block(*transfer_buffer_, transfer_address_);
  std::copy(value.begin(), value.end(), this->block(block).begin());
  // One result is stored once; a second transfer answers kValueError until another value operation
  // succeeds.
  transfer_buffer_.reset();
  return status::kOk;
}

std::uint8_t MifareCard::decrement_record(std::uint8_t record, std::uint16_t amount) {
  constexpr std::size_t kRecordBlock = 4;
  // Block 4 is the first block of sector 1, so that sector must be the authenticated one.
  if (type_ != CardType::value16 || (record != 4 && record != 5)) return status::kBadParameter;
  if (const std::uint8_t checked = check_block(kRecordBlock); checked != status::kOk)
    return checked;
  if (!data_block_allows(*block_code(kRecordBlock), BlockOp::decrement, auth_key_)) {
    return status::kAccessDenied;
  }
  const auto bytes = block(kRecordBlock).subspan(record == 4 ? 0 : 4, 4);
  const auto value = parse_value_record(std::span<const std::uint8_t, 4>(bytes.data(), 4));
  // Unlike decrement, this refuses to go below zero and leaves the record unchanged.
  if (!value || *value < amount) return status::kValueError;
  // Written straight to memory, without the transfer buffer. 300 less 45 turns 2C 01 D3 FE into FF
  // 00 00 FF.
  store_value_record(static_cast<std::uint16_t>(*value - amount),
                     std::span<std::uint8_t, 4>(bytes.data(), 4));
  return status::kOk;
}

}  // namespace tq::sim
