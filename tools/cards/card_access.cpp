#include "card_access.h"

#include <array>

#include "hex_input.h"
#include "tqreader.h"

namespace tqtool {
namespace {

constexpr Key kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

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
      error = "a key is 6 bytes in hex (12 digits), not " + text;
      return std::nullopt;
    }
    Key key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    keys.push_back(key);
  }
  if (keys.empty()) keys.push_back(kTransportKey);
  std::vector<KeyChoice> choices;
  for (const Key& key : keys) {
    for (KeyType key_type : types) choices.push_back({key, key_type});
  }
  return choices;
}

int request_card(std::int32_t dev, std::uint16_t& type) {
  return tq_request(dev, kRequestWakeUp, &type);
}

int find_card(std::int32_t dev, std::uint32_t& serial) {
  std::uint32_t found = 0;
  int status = tq_card(dev, kRequestWakeUp, &found);
  if (status != TQ_OK) return status;
  // A double-size serial number: the first level answers the cascade tag and
  // three bytes, the second level the last four, which name the card.
  if ((found & 0xFF) == kCascadeTag) {
    std::array<std::uint8_t, 4> answer{};
    found = 0;
    status = tq_anticoll2(dev, 0, &found);
    if (status == TQ_OK) status = tq_select2(dev, found, answer.data());
    if (status != TQ_OK) return status;
  }
  serial = found;
  return TQ_OK;
}

int authenticate(std::int32_t dev, int sector, const KeyChoice& choice) {
  const std::uint8_t mode = key_mode(choice.type);
  const auto sector_byte = static_cast<std::uint8_t>(sector);
  const int status = tq_load_key(dev, mode, sector_byte, choice.key.data());
  if (status != TQ_OK) return status;
  return tq_authentication(dev, mode, sector_byte);
}

int authenticate_any(std::int32_t dev, int sector, std::span<const KeyChoice> keys,
                     const KeyChoice** used) {
  int status = TQ_ERR_PARAM;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) {
      std::uint32_t serial = 0;
      status = find_card(dev, serial);
      if (status != TQ_OK) return status;
    }
    status = authenticate(dev, sector, keys[i]);
    if (status == TQ_OK) {
      if (used != nullptr) *used = &keys[i];
      return status;
    }
    // A link failure will not go away with another key.
    if (status < 0) return status;
  }
  return status;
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

}  // namespace tqtool
