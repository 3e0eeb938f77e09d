// The combined operations (0x30 to 0x34, 0x40): each names its card by serial
// number, and the reader activates and authenticates it as needed. The mode
// byte is the request mode (bit 0: wake halted cards too); the key is the
// reader's key slot of the last authentication mode used (0x44 or 0x40).
#include "cards/value_block.h"
#include "reader/answer_bytes.h"
#include "reader/command_codes.h"
#include "reader/reader.h"

namespace tq::sim {
namespace {

// The same bit as in the plain request command: without it a halted card counts as absent.
constexpr std::uint8_t kWakeUpAll = 0x01;
constexpr std::size_t kValueBlockOfSector = 1;  // the value block of a sector is its block 1

// The serial low byte first, as the link carries it: 0x12345678 becomes 78 56 34 12.
std::vector<std::uint8_t> serial_bytes(const MifareCard& card) {
  std::vector<std::uint8_t> bytes;
  append_le32(bytes, card.serial());
  return bytes;
}

}  // namespace

std::uint8_t Reader::activate(std::uint8_t mode, std::uint32_t serial) {
  MifareCard* card = find_card(serial);
  if (!card) return status::kNoCard;
  // An active card is left as it is, so that a run of combined commands can go on using the sector
  // authenticated before. This also means that the mode does not matter for it.
  if (card->state() == CardState::active) return status::kOk;
  if (card->state() == CardState::halted && !(mode & kWakeUpAll)) return status::kNoCard;
  // Only one card may be active at a time, so the others fall back to idle as they do after a
  // select. Halted cards stay halted.
  for (MifareCard& other : field_) {
    if (&other != card && other.state() != CardState::halted) other.set_state(CardState::idle);
  }
  card->set_state(CardState::active);
  // Leaves the count that a full selection would have left: one level for a four-byte serial, two
  // for a longer one.
  card->set_cascade_done(card->uid().size() == 4 ? 1 : 2);
  return status::kOk;
}

std::uint8_t Reader::authenticate_block(std::size_t block) {
  MifareCard* card = active_card();
  if (!card) return status::kNoCard;
  // Checked before sector_of, so that it is asked only about blocks the card has.
  if (block >= card->block_count()) return status::kBadParameter;
  const std::size_t sector = card->sector_of(block);
  // The sector that is already open is not authenticated again, so a key loaded since then is not
  // tried until another authentication is needed.
  if (card->authenticated_sector() == sector) return status::kOk;
  // Uses the key slot of the last mode given to authenticate, for the sector of this block.
  return authenticate(last_auth_mode_, static_cast<std::uint8_t>(sector));
}

std::uint8_t Reader::open_block(std::uint8_t mode, std::uint32_t serial, std::size_t block) {
  const std::uint8_t s = activate(mode, serial);
  // A failed activation is returned as it is, and no authentication is tried.
  return s != status::kOk ? s : authenticate_block(block);
}

std::uint8_t Reader::open_value_block(std::span<const std::uint8_t> p, std::size_t& block) {
  // Ten bytes: request mode, sector, a 32-bit value or amount at 2, the serial at 6.
  if (p.size() != 10) return status::kBadParameter;
  if (const std::uint8_t s = activate(p[0], le32(p.subspan(6))); s != status::kOk) return s;
  const MifareCard& card = *active_card();
  if (p[1] >= card.sector_count()) return status::kBadParameter;
  // On a card with four blocks to a sector, sector 3 starts at block 12 and its value block is 13.
  // Callers may use block only when the result is kOk; earlier failures leave it unset.
  block = card.first_block(p[1]) + kValueBlockOfSector;
  return authenticate_block(block);
}

void Reader::add_combined_commands() {
  commands_.add(code::kHlAuthentication, [this](std::span<const std::uint8_t> p) {
    // The serial follows the mode directly here, with the key mode at 5 and the sector at 6. The
    // key mode must be checked because authenticate does not check it.
    if (p.size() != 7 || p[5] >= kKeyModes) return refused(status::kBadParameter);
    if (const std::uint8_t s = activate(p[0], le32(p.subspan(1))); s != status::kOk) {
      return refused(s);
    }
    return status_only(authenticate(p[5], p[6]));
  });
  commands_.add(code::kHlRead, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 6) return refused(status::kBadParameter);
    if (const std::uint8_t s = open_block(p[0], le32(p.subspan(2)), p[1]); s != status::kOk) {
      return refused(s);
    }
    Block out{};
    if (const std::uint8_t s = active_card()->read(p[1], out); s != status::kOk) return refused(s);
    std::vector<std::uint8_t> data(out.begin(), out.end());
    // The answer is the 16 bytes of the block followed by the four of the serial.
    append_le32(data, active_card()->serial());
    return ok(std::move(data));
  });
  commands_.add(code::kHlWrite, [this](std::span<const std::uint8_t> p) {
    // Six bytes of mode, block and serial, then the 16 bytes of data.
    if (p.size() != 22) return refused(status::kBadParameter);
    if (const std::uint8_t s = open_block(p[0], le32(p.subspan(2)), p[1]); s != status::kOk) {
      return refused(s);
    }
    Block data{};
    std::copy(p.begin() + 6, p.end(), data.begin());
    if (const std::uint8_t s = active_card()->write(p[1], data); s != status::kOk) {
      return refused(s);
    }
    return ok(serial_bytes(*active_card()));
  });
  // Increment or decrement, then transfer into the same block; the answer
  // is the new value and the serial.
  const auto value_change = [this](std::span<const std::uint8_t> p, bool increment) {
    std::size_t block = 0;
    if (const std::uint8_t s = open_value_block(p, block); s != status::kOk) return refused(s);
    MifareCard& card = *active_card();
    const std::uint32_t amount = le32(p.subspan(2));
    std::uint8_t s = increment ? card.increment(block, amount) : card.decrement(block, amount);
    // A refused change skips the transfer, so the block is not written.
    if (s == status::kOk) s = card.transfer(block);
    if (s != status::kOk) return refused(s);
    std::vector<std::uint8_t> data;
    // Read back from the block after the transfer, so the host gets the value that was stored.
    append_le32(data, parse_value_block(card.block(block))->value);
    append_le32(data, card.serial());
    return ok(std::move(data));
  };
  // The handlers capture value_change by copy, since the local is gone by the time a command runs.
  commands_.add(code::kHlIncrement,
                [value_change](std::span<const std::uint8_t> p) { return value_change(p, true); });
  commands_.add(code::kHlDecrement,
                [value_change](std::span<const std::uint8_t> p) { return value_change(p, false); });
  commands_.add(code::kHlInitValue, [this](std::span<const std::uint8_t> p) {
    std::size_t block = 0;
    if (const std::uint8_t s = open_value_block(p, block); s != status::kOk) return refused(s);
    MifareCard& card = *active_card();
    // The value block is made with its own block number as the address byte. It is stored by an
    // ordinary write, so the block need not hold a valid value beforehand.
    const Block value = make_value_block(le32(p.subspan(2)), static_cast<std::uint8_t>(block));
    if (const std::uint8_t s = card.write(block, value); s != status::kOk) return refused(s);
    return ok(serial_bytes(card));
  });
}

}  // namespace tq::sim
