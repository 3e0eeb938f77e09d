/*
 * Builds a CardSpec field by field from the left: type, then serial, then image. The first field
 * that is refused ends the parse with a reason in error and no card. A field left out keeps its
 * CardSpec default.
 */
#include "card_text.h"

#include <cstdint>
#include <vector>

#include "cards/card_image_file.h"
#include "codec/hex_text.h"

namespace tq::sim {
namespace {

std::optional<CardType> parse_card_type(const std::string& text) {
  if (text == "1k") return CardType::classic_1k;
  if (text == "4k") return CardType::classic_4k;
  // "16", the card's type word, is the older spelling of value16.
  if (text == "value16" || text == "16") return CardType::value16;
  return std::nullopt;
}

}  // namespace

std::optional<CardSpec> parse_card_text(const std::string& text, std::string& image_path,
                                        std::string& error) {
  const auto first = text.find(':');
  // Only two colons count, so the path may hold more: 4k:11223344:a:b gives first 2, second 11 and
  // the path a:b.
  const auto second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  const auto type = parse_card_type(text.substr(0, first));
  if (!type) {
    error = "a card type is 1k, 4k or value16, not \"" + text.substr(0, first) + "\"";
    return std::nullopt;
  }
  CardSpec card;
  card.type = *type;
  image_path.clear();
  if (first != std::string::npos) {
    // Without a second colon the count is huge and substr stops at the end of the text. An empty
    // serial, as in 1k::dump, keeps the default.
    const std::string serial = text.substr(first + 1, second - first - 1);
    if (!serial.empty()) {
      std::vector<std::uint8_t> bytes(serial.size() / 2);
      if ((serial.size() != 8 && serial.size() != 14) ||
          hex_to_bytes(serial.c_str(), serial.size(), bytes) != 0) {
        error = "a card serial is 8 or 14 hex digits, not \"" + serial + "\"";
        return std::nullopt;
      }
      card.uid = bytes;
    }
  }
  if (second != std::string::npos) {
    image_path = text.substr(second + 1);
    auto image = load_card_image(image_path, error);
    if (!image) return std::nullopt;
    // The loader accepts either size, so the match with the type is made here.
    const std::size_t wanted = *type == CardType::classic_4k ? 4096 : 1024;
    if (image->size() != wanted) {
      error = image_path + " holds " + std::to_string(image->size()) + " bytes, the card " +
              std::to_string(wanted);
      return std::nullopt;
    }
    card.image = std::move(*image);
  }
  return card;
}

}  // namespace tq::sim
