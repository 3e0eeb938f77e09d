// Card activation (request, anticollision, select, halt) and keys (load key,
// authentication).
#include <algorithm>

#include "reader/answer_bytes.h"
#include "reader/command_codes.h"
#include "reader/reader.h"
#include "reader/sector_guards.h"

namespace tq::sim {
namespace {

constexpr std::uint8_t kWakeUpAll = 0x01;  // request mode bit 0: halted cards answer too
// One cascade level carries four serial bytes, so a prefix is at most 32 bits long.
constexpr std::size_t kSerialBits = 32;
// Set in a select answer (SAK) when the serial goes on at the next cascade level.
constexpr std::uint8_t kSakIncomplete = 0x04;

// Whether the first `bits` bits (byte 0 first, low bit first) agree.
bool prefix_matches(std::span<const std::uint8_t> known, const std::array<std::uint8_t, 4>& bytes,
                    std::size_t bits) {
  // With bits = 12 this compares all of byte 0 and the low four bits of byte 1; with 0 every card
  // matches. Above 32 the index would leave the four bytes, so the caller checks the count first.
  for (std::size_t i = 0; i < bits; ++i) {
    const int mask = 1 << (i % 8);
    if ((known[i / 8] & mask) != (bytes[i / 8] & mask)) return false;
  }
  return true;
}

}  // namespace

Answer Reader::request(std::uint8_t mode) {
  // Every card that is not halted (and, on a wake-up, the halted ones too)
  // answers and becomes ready; a selected card starts over.
  std::uint16_t type = 0;
  bool answered = false;
  for (MifareCard& card : field_) {
    if (card.state() == CardState::halted && !(mode & kWakeUpAll)) continue;
    card.set_state(CardState::ready);
    // The types of all answering cards are merged by OR, as their answers overlap on the air:
    // 0x0004 and 0x0002 give 0x0006. The result goes out low byte first.
    type |= static_cast<std::uint16_t>(card.type());
    answered = true;
  }
  if (!answered) return refused(status::kNoCard);
  return ok({static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8)});
}

Answer Reader::anticollision(int level, std::span<const std::uint8_t> payload) {
  // The payload is the number of known bits, then four serial bytes of which only that many bits
  // count.
  if (payload.size() != 5 || payload[0] > kSerialBits) return refused(status::kBadParameter);
  const auto known = payload.subspan(1, 4);
  for (MifareCard& card : field_) {
    // A level is open only to a card that has finished the one before: level 1 needs a count of 0,
    // level 2 a count of 1.
    if (card.state() != CardState::ready || card.cascade_done() != level - 1) continue;
    const auto bytes = card.cascade_bytes(level);
    // If several cards match, the first in field order answers and no collision is reported. A
    // host reaches another card by sending a prefix that rules the first one out.
    if (bytes && prefix_matches(known, *bytes, payload[0]))
      return ok({bytes->begin(), bytes->end()});
  }
  return refused(status::kNoCard);
}

Answer Reader::select(int level, std::span<const std::uint8_t> payload) {
  if (payload.size() != 4) return refused(status::kBadParameter);
  MifareCard* chosen = nullptr;
  for (MifareCard& card : field_) {
    if (card.state() != CardState::ready || card.cascade_done() != level - 1) continue;
    const auto bytes = card.cascade_bytes(level);
    // Unlike anticollision, a select must name all four bytes of the level.
    if (bytes && std::equal(bytes->begin(), bytes->end(), payload.begin())) {
      chosen = &card;
      break;
    }
  }
  if (!chosen) return refused(status::kNoCard);
  const std::uint8_t sak = chosen->select_answer(level);
  // Cards that heard a select for another serial fall back to idle.
  for (MifareCard& card : field_) {
    // Halted cards keep their state, so that only a request with the wake-up bit brings them back.
    if (&card != chosen && card.state() != CardState::halted) card.set_state(CardState::idle);
  }
  // With the incomplete bit set the card stays ready. The level recorded below then lets
  // anticollision and select find it at level 2.
  if (!(sak & kSakIncomplete)) chosen->set_state(CardState::active);
  chosen->set_cascade_done(level);
  return ok({sak});
}

// Callers must have checked mode against kKeyModes, since it indexes keys_ unchecked here.
std::uint8_t Reader::authenticate(std::uint8_t mode, std::uint8_t sector) {
  MifareCard* card = active_card();
  if (!card) return status::kNoCard;
  // Remembered even if the authentication then fails: authenticate_block uses this mode for the
  // combined commands.
  last_auth_mode_ = mode;
  if (sector >= kKeySectors) return status::kAuthFailed;
  return card->authenticate(key_type(mode), sector, keys_[mode][sector]);
}

void Reader::add_activation_commands() {
  commands_.add(code::kRequest, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 1) return refused(status::kBadParameter);
    return request(p[0]);
  });
  commands_.add(code::kAnticoll,
                [this](std::span<const std::uint8_t> p) { return anticollision(1, p); });
  commands_.add(code::kAnticoll2,
                [this](std::span<const std::uint8_t> p) { return anticollision(2, p); });
  commands_.add(code::kSelect, [this](std::span<const std::uint8_t> p) { return select(1, p); });
  commands_.add(code::kSelect2, [this](std::span<const std::uint8_t> p) { return select(2, p); });
  commands_.add(code::kHalt, [this](std::span<const std::uint8_t> p) {
    MifareCard* card = active_card();
    if (!p.empty()) return refused(status::kBadParameter);
    if (!card) return refused(status::kNoCard);
    card->set_state(CardState::halted);
    return ok();
  });
}

void Reader::add_key_commands() {
  commands_.add(code::kLoadKey, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 18 || p[0] >= kKeyModes || p[1] >= kKeySectors)
      return refused(status::kBadParameter);
    // Sectors 0 to 15 carry their guard bytes; the others six zero bytes.
    const GuardBytes expected = expected_guard(p[1]);
    // The guard bytes start at offset 2 and depend on the sector. On a mismatch the key slot keeps
    // its old key.
    if (!std::equal(expected.begin(), expected.end(), p.begin() + 2))
      return refused(status::kKeyRefused);
    // The six key bytes sit at offsets 10 to 15. Loading touches no card; the new key counts from
    // the next authentication on.
    std::copy(p.begin() + 10, p.begin() + 16, keys_[p[0]][p[1]].begin());
    return ok();
  });
  commands_.add(code::kAuthentication, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 2 || p[0] >= kKeyModes) return refused(status::kBadParameter);
    // The sector is not checked here: authenticate answers kAuthFailed for one beyond the key
    // slots, where a bad mode gets kBadParameter.
    return status_only(authenticate(p[0], p[1]));
  });
}

}  // namespace tq::sim
