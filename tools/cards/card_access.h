// Finding the card in the field and authenticating its sectors with the keys
// the user named, through the library's exports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/card_image.h"
#include "format/card_layout.h"
#include "input/arg_parser.h"

namespace tqtool {

// Request mode bit 0 wakes halted cards too, so a card that was halted or
// dropped out after a refused authentication answers again.
inline constexpr std::uint8_t kRequestWakeUp = 0x01;
// The first byte a cascade level answers for a serial number that goes on
// at the next level.
inline constexpr std::uint8_t kCascadeTag = 0x88;
// Card type words, as the card answers a request.
inline constexpr std::uint16_t kTypeClassic1k = 0x0004;
inline constexpr std::uint16_t kTypeClassic4k = 0x0002;
inline constexpr std::uint16_t kTypeValue16 = 0x0010;
inline constexpr std::uint16_t kTypeUltralight = 0x0044;

// A library call's result and the export that gave it, for the sentence
// that reports a failure.
struct CallResult {
  int status = 0;
  const char* call = "";
  bool ok() const { return status == 0; }
};

enum class KeyType : std::uint8_t { kA, kB };

struct KeyChoice {
  Key key{};
  KeyType type = KeyType::kA;
};

// "key A FFFFFFFFFFFF".
std::string key_text(const KeyChoice& choice);

// The reader keeps key A of a sector under modes 0 to 3 and key B under
// modes 4 to 7; the tool uses the first mode of each.
std::uint8_t key_mode(KeyType type);

// The keys to try, in order: every --key (default FF FF FF FF FF FF) as key
// A, as key B, or as both (--key-type A, B or AB). Nothing, with the error
// sentence set, for a key that is not 6 hex bytes or an unknown type.
std::optional<std::vector<KeyChoice>> keys_from_options(const ParsedArgs& args, std::string& error);

// The card type word of the card in the field.
CallResult request_card(std::int32_t dev, std::uint16_t& type);

// Request (wake-up, so a halted card answers too), anticollision and
// selection at one or two cascade levels; on success `card` says what was found.
CallResult find_card(std::int32_t dev, CardIdentity& card);

// The anticollision and selection of find_card, after a request that found
// a card of `requested.type`; on success `card` is `requested` with the
// serial number, its bytes and the selection's answer.
CallResult select_card(std::int32_t dev, CardIdentity requested, CardIdentity& card);

// Loads the key into the reader's slot for the sector and authenticates.
CallResult authenticate(std::int32_t dev, int sector, const KeyChoice& choice);

// Tries each key until the card takes one; after a refusal the card is found
// again, as a card drops its selection when an authentication fails. Gives
// the last result and, on success, which key worked.
CallResult authenticate_any(std::int32_t dev, int sector, std::span<const KeyChoice> keys,
                            const KeyChoice** used);

// The card type word as a name: "Mifare Classic 1K", ...
const char* card_type_name(std::uint16_t type);

// The memory of a card type: Mifare Classic 1K and the card with 16-bit
// value records hold 1K, Mifare Classic 4K 4K; nothing for other types.
std::optional<CardLayout> layout_of_type(std::uint16_t type);

// "a Mifare Classic 1K (1024 bytes: blocks 0 to 63, sectors 0 to 15)".
std::string card_size_text(std::uint16_t type, const CardLayout& layout);

}  // namespace tqtool
