/*
 * Builds the ordered list of keys to try from the options, brings a card from request through
 * anticollision to selection, and opens sectors with those keys. The card must be selected before
 * a sector is authenticated, so find_card comes first and authenticate_any relies on it for its
 * first key. The card calls hand back a CallResult naming the export that decided the outcome; a
 * negative status is a link failure, which ends the key tries, while a refusal lets the next key
 * have its turn. The last functions turn a card's type word into a name and a memory layout.
 */
#include "cards/card_access.h"

#include <array>

#include "input/hex_input.h"
#include "tqreader.h"

namespace tqtool {
namespace {

constexpr Key kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Lowest byte first, the order in which the serial number is shown: 0x44332211 gives 11 22 33 44.
std::array<std::uint8_t, 4> serial_bytes(std::uint32_t serial) {
  return {static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
          static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 24)};
}

}  // namespace

std::string key_text(const KeyChoice& choice) {
  return std::string(choice.type == KeyType::kA ? "key A " : "key B ") + format_hex(choice.key);
}

std::uint8_t key_mode(KeyType type) {
  return type == KeyType::kA ? 0 : 4;
}

std::optional<std::vector<KeyChoice>> keys_from_options(const ParsedArgs& args,
                                                        std::string& error) {
  std::vector<KeyType> types;
  const std::string type = args.value("key-type").value_or("A");
  if (type == "A" || type == "a") {
    types = {KeyType::kA};
  } else if (type == "B" || type == "b") {
    types = {KeyType::kB};
  } else if (type == "AB" || type == "ab") {
    types = {KeyType::kA, KeyType::kB};
  } else {
    error = "--key-type must be A, B or AB, not " + type;
    return std::nullopt;
  }
  std::vector<Key> keys;
  for (const std::string& text : args.values("key")) {
    const auto bytes = parse_hex_exact(text, kKeySize);
    if (!bytes) {
      error =
          "the key " + text + " is not 6 bytes of hex (12 digits): " + hex_fault(text, kKeySize);
      return std::nullopt;
    }
    Key key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    keys.push_back(key);
  }
  // Without --key the list still gets one entry, so a successful result is never empty.
  if (keys.empty()) keys.push_back(kTransportKey);
  std::vector<KeyChoice> choices;
  // Types vary fastest: two keys with AB are tried as first key A, first key B, second key A,
  // second key B.
  for (const Key& key : keys) {
    for (KeyType key_type : types) choices.push_back({key, key_type});
  }
  return choices;
}

CallResult request_card(std::int32_t dev, std::uint16_t& type) {
  return {tq_request(dev, kRequestWakeUp, &type), "tq_request"};
}

CallResult find_card(std::int32_t dev, CardIdentity& card) {
  CardIdentity found;
  if (CallResult result = request_card(dev, found.type); !result.ok()) return result;
  return select_card(dev, found, card);
}

// Works on its own copy and assigns `card` only at the end, so a failure at either level leaves
// the caller's card as it was. `found.uid` must arrive empty, since the bytes of the last level
// are appended to it.
CallResult select_card(std::int32_t dev, CardIdentity found, CardIdentity& card) {
  std::uint32_t serial = 0;
  if (const int status = tq_anticoll(dev, 0, &serial); status != TQ_OK) {
    return {status, "tq_anticoll"};
  }
  std::array<std::uint8_t, 4> answer{};
  if (const int status = tq_select(dev, serial, answer.data()); status != TQ_OK) {
    return {status, "tq_select"};
  }
  const auto first = serial_bytes(serial);
  // A double-size serial number: the first level answers the cascade tag and
  // three bytes, the second level the last four, which name the card.
  if (first[0] == kCascadeTag) {
    // Drops the tag and keeps three bytes: 88 11 22 33 leaves 11 22 33, and the second level's
    // four make seven.
    found.uid.assign(first.begin() + 1, first.end());
    serial = 0;
    if (const int status = tq_anticoll2(dev, 0, &serial); status != TQ_OK) {
      return {status, "tq_anticoll2"};
    }
    answer = {};
    if (const int status = tq_select2(dev, serial, answer.data()); status != TQ_OK) {
      return {status, "tq_select2"};
    }
  }
  // With a single level `serial` still holds the first answer, so all four of its bytes become the
  // uid.
  const auto last = serial_bytes(serial);
  found.uid.insert(found.uid.end(), last.begin(), last.end());
  found.serial = serial;
  found.select_answer = answer[0];
  card = std::move(found);
  return {TQ_OK, "tq_select"};
}

CallResult authenticate(std::int32_t dev, int sector, const KeyChoice& choice) {
  const std::uint8_t mode = key_mode(choice.type);
  const auto sector_byte = static_cast<std::uint8_t>(sector);
  // Loading and authenticating must name the same mode and sector, or the reader would use a key
  // from another slot.
  const int status = tq_load_key(dev, mode, sector_byte, choice.key.data());
  if (status != TQ_OK) return {status, "tq_load_key"};
  return {tq_authentication(dev, mode, sector_byte), "tq_authentication"};
}

CallResult authenticate_any(std::int32_t dev, int sector, std::span<const KeyChoice> keys,
                            const KeyChoice** used) {
  // What an empty key list returns, without any exchange with the card.
  CallResult result{TQ_ERR_PARAM, "tq_authentication"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) {
      CardIdentity card;
      if (CallResult found = find_card(dev, card); !found.ok()) return found;
    }
    result = authenticate(dev, sector, keys[i]);
    if (result.ok()) {
      // Points into the caller's `keys`, which must outlive its use; on failure `*used` is not
      // written.
      if (used != nullptr) *used = &keys[i];
      return result;
    }
    // A link failure will not go away with another key.
    if (result.status < 0) return result;
  }
  return result;
}

const char* card_type_name(std::uint16_t type) {
  switch (type) {
    case kTypeClassic1k:
      return "Mifare Classic 1K";
    case kTypeClassic4k:
      return "Mifare Classic 4K";
    case kTypeValue16:
      return "card with 16-bit value records";
    case kTypeUltralight:
      return "Mifare Ultralight";
    default:
      return "unknown card type";
  }
}

std::optional<CardLayout> layout_of_type(std::uint16_t type) {
  if (type == kTypeClassic1k || type == kTypeValue16) return CardLayout::for_image_size(kImage1k);
  if (type == kTypeClassic4k) return CardLayout::for_image_size(kImage4k);
  return std::nullopt;
}

std::string card_size_text(std::uint16_t type, const CardLayout& layout) {
  return std::string("a ") + card_type_name(type) + " (" + std::to_string(layout.image_size()) +
         " bytes: blocks 0 to " + std::to_string(layout.block_count() - 1) + ", sectors 0 to " +
         std::to_string(layout.sector_count() - 1) + ")";
}

}  // namespace tqtool
