// A Mifare Classic card in the simulated field (1K, 4K, or the 16-bit value
// card of type 16): its memory, its activation state, and the access
// conditions of its sector trailers, enforced on every operation after an
// authentication as the card itself enforces them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cards/card_spec.h"

namespace tq::sim {

using Key = std::array<std::uint8_t, 6>;
using Block = std::array<std::uint8_t, 16>;

enum class CardState : std::uint8_t { idle, ready, active, halted };
enum class KeyType : std::uint8_t { a, b };
enum class BlockOpKind : std::uint8_t { increment, decrement, restore };

class MifareCard {
 public:
  explicit MifareCard(const CardSpec& card_spec);

  CardType type() const { return type_; }
  const std::vector<std::uint8_t>& uid() const { return uid_; }
  // The four serial bytes of the card's last cascade level, first received
  // least significant: the number the host library works with.
  std::uint32_t serial() const;
  // The four bytes a cascade level answers (level 1 or 2), or nothing when
  // the card has no such level.
  std::optional<std::array<std::uint8_t, 4>> cascade_bytes(int level) const;
  std::uint8_t select_answer(int level) const;

  // Memory without any access check (for tests, images and the bulk transfers).
  std::size_t block_count() const { return memory_.size() / 16; }
  std::size_t sector_count() const;
  std::span<std::uint8_t> memory() { return memory_; }
  std::span<const std::uint8_t> memory() const { return memory_; }
  std::span<std::uint8_t, 16> block(std::size_t n);
  std::span<const std::uint8_t, 16> block(std::size_t n) const;

  // Geometry: sectors 0 to 31 hold 4 blocks, sectors 32 to 39 (4K) hold 16.
  std::size_t sector_of(std::size_t block) const;
  std::size_t first_block(std::size_t sector) const;
  std::size_t trailer_block(std::size_t sector) const;

  // Activation state, as ISO/IEC 14443-3 type A defines it.
  CardState state() const { return state_; }
  void set_state(CardState state);
  int cascade_done() const { return cascade_done_; }
  void set_cascade_done(int level) { cascade_done_ = level; }

  // Authentication and access; each answers a status byte of status_bytes.h.
  std::uint8_t authenticate(KeyType key_type, std::size_t sector, const Key& key);
  void drop_authentication();
  std::optional<std::size_t> authenticated_sector() const { return auth_sector_; }
  std::optional<KeyType> authenticated_key() const;
  std::uint8_t read(std::size_t block, Block& out) const;
  std::uint8_t write(std::size_t block, const Block& data);
  std::uint8_t increment(std::size_t block, std::uint32_t amount);
  std::uint8_t decrement(std::size_t block, std::uint32_t amount);
  std::uint8_t restore(std::size_t block);
  std::uint8_t transfer(std::size_t block);
  // The 16-bit value format: decrement record 4 (bytes 0-3 of block 4) or
  // record 5 (bytes 4-7) and write it back in place.
  std::uint8_t decrement_record(std::uint8_t record, std::uint16_t amount);
  std::optional<std::uint32_t> transfer_buffer() const { return transfer_buffer_; }

 private:
  bool is_trailer(std::size_t block) const { return block == trailer_block(sector_of(block)); }
  // The access code of a block from its sector's trailer, or nothing when
  // the trailer's access bytes are inconsistent (the sector is then locked).
  std::optional<std::uint8_t> block_code(std::size_t block) const;
  std::optional<std::uint8_t> trailer_code(std::size_t sector) const;
  // Status of the common checks: block on the card and in the authenticated
  // sector, the key usable in that sector.
  std::uint8_t check_block(std::size_t block) const;
  std::uint8_t value_operation(std::size_t block, BlockOpKind op, std::uint32_t amount);

  CardType type_;
  std::vector<std::uint8_t> uid_;
  std::vector<std::uint8_t> memory_;
  CardState state_ = CardState::idle;
  int cascade_done_ = 0;
  std::optional<std::size_t> auth_sector_;
  KeyType auth_key_ = KeyType::a;
  std::optional<std::uint32_t> transfer_buffer_;
  std::uint8_t transfer_address_ = 0;
};

}  // namespace tq::sim
