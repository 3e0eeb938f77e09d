// Block access (0x46, 0x47, 0xA6, 0xA7, 0x53) and value operations (0x48 to
// 0x4B) on the selected card.
#include <algorithm>
#include <vector>

#include "reader/answer_bytes.h"
#include "reader/command_codes.h"
#include "reader/reader.h"

namespace tq::sim {
namespace {

constexpr std::size_t kUnitBlocks = 4;  // a 64-byte unit: four blocks at address * 4
constexpr std::uint8_t kRecordFirst = 4;
constexpr std::uint8_t kRecordSecond = 5;

// Takes the first block.size() bytes and ignores the rest, so the caller must pass at least that
// many. The handlers ensure it by checking the payload size first.
Block block_from(std::span<const std::uint8_t> bytes) {
  Block block{};
  std::copy_n(bytes.begin(), block.size(), block.begin());
  return block;
}

// A handler for a command on the selected card with a payload of a fixed
// size: op(card, payload) once both are there.
template <class Op>
CommandHandler on_card(Reader& reader, std::size_t payload_size, Op op) {
  // The handler keeps a reference to the reader, so the reader must outlive it and stay at the
  // same address. The size is checked before the card, so a malformed command gets kBadParameter
  // even with no card selected.
  return [&reader, payload_size, op](std::span<const std::uint8_t> p) {
    if (p.size() != payload_size) return refused(status::kBadParameter);
    MifareCard* card = reader.active_card();
    if (!card) return refused(status::kNoCard);
    return op(*card, p);
  };
}

Answer read_unit(MifareCard& card, std::span<const std::uint8_t> p) {
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i < kUnitBlocks; ++i) {
    Block out{};
    // Unit 5 covers blocks 20 to 23. The first block that the card refuses ends the command with
    // its status, and the blocks already read are dropped.
    if (const std::uint8_t s = card.read(p[0] * kUnitBlocks + i, out); s != status::kOk) {
      return refused(s);
    }
    data.insert(data.end(), out.begin(), out.end());
  }
  return ok(std::move(data));
}

Answer write_unit(MifareCard& card, std::span<const std::uint8_t> p) {
  const std::size_t first = p[0] * kUnitBlocks;
  // Must come before the subspan below, which is undefined past the end of the memory. On a card
  // of 64 blocks unit 15 starts at block 60 and just fits; unit 16 is refused.
  if (first + kUnitBlocks > card.block_count()) return refused(status::kBadParameter);
  // All four blocks or none: a refused block undoes the ones before it.
  const auto unit = card.memory().subspan(first * 16, kUnitBlocks * 16);
  // A real copy is needed: unit is a view of the card's live memory and changes with each write.
  const std::vector<std::uint8_t> before(unit.begin(), unit.end());
  for (std::size_t i = 0; i < kUnitBlocks; ++i) {
    // Byte 0 of the payload is the unit, so the data of block i starts at 1 + 16 * i: for i = 2,
    // at byte 33.
    const std::uint8_t s = card.write(first + i, block_from(p.subspan(1 + 16 * i)));
    if (s != status::kOk) {
      // The old bytes go straight into the memory and not through card.write, so the undo cannot
      // itself be refused.
      std::copy(before.begin(), before.end(), unit.begin());
      return refused(s);
    }
  }
  return ok();
}

}  // namespace

void Reader::add_block_commands() {
  commands_.add(code::kRead, on_card(*this, 1, [](MifareCard& card, auto p) {
                  Block out{};
                  if (const std::uint8_t s = card.read(p[0], out); s != status::kOk) {
                    return refused(s);
                  }
                  return ok({out.begin(), out.end()});
                }));
  // 17 bytes: the block number, then the 16 bytes to store.
  commands_.add(code::kWrite, on_card(*this, 17, [](MifareCard& card, auto p) {
                  return status_only(card.write(p[0], block_from(p.subspan(1))));
                }));
  commands_.add(code::kReadUnit, on_card(*this, 1, read_unit));
  commands_.add(code::kWriteUnit, on_card(*this, 1 + kUnitBlocks * 16, write_unit));
  // Does not use on_card, because it names its card by serial and may have to activate it first.
  // The order is serial (4 bytes), request mode, block, data (16 bytes); kHlWrite has the mode and
  // block ahead of the serial.
  commands_.add(code::kCheckWrite, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 22) return refused(status::kBadParameter);
    if (const std::uint8_t s = open_block(p[4], le32(p), p[5]); s != status::kOk) {
      return refused(s);
    }
    // active_card() cannot be null here: open_block gives kOk only after it has found an active
    // card.
    return status_only(active_card()->write(p[5], block_from(p.subspan(6))));
  });
}

void Reader::add_value_commands() {
  // The payload is the block and a 32-bit amount, low byte first. As usual for MIFARE value
  // blocks, a change reaches the memory only when a transfer follows.
  commands_.add(code::kIncrement, on_card(*this, 5, [](MifareCard& card, auto p) {
                  return status_only(card.increment(p[0], le32(p.subspan(1))));
                }));
  commands_.add(
      code::kDecrement, on_card(*this, 5, [](MifareCard& card, auto p) {
        // A 16-bit value card names its record (4 or 5) where the block stands.
        if (card.type() == CardType::value16 && (p[0] == kRecordFirst || p[0] == kRecordSecond)) {
          // A record's amount has 16 bits, so only the first two amount bytes count: 0x2C 0x01 is
          // 300. The payload must still be five bytes long.
          const auto amount = static_cast<std::uint16_t>(p[1] | p[2] << 8);
          return status_only(card.decrement_record(p[0], amount));
        }
        return status_only(card.decrement(p[0], le32(p.subspan(1))));
      }));
  commands_.add(code::kRestore, on_card(*this, 1, [](MifareCard& card, auto p) {
                  return status_only(card.restore(p[0]));
                }));
  commands_.add(code::kTransfer, on_card(*this, 1, [](MifareCard& card, auto p) {
                  return status_only(card.transfer(p[0]));
                }));
}

}  // namespace tq::sim
