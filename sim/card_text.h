// A card as the command line (--card) and the runtime control ("card ...")
// spell it: TYPE[:SERIAL[:IMAGE]], TYPE 1k, 4k or value16 (or 16, its older
// spelling), SERIAL 8 or 14 hex digits, IMAGE a file of the card's size.
#pragma once

#include <optional>
#include <string>

#include "cards/card_spec.h"

namespace tq::sim {

// The card, and the image file named in image_path (empty when none); or
// nothing, with the reason in error.
std::optional<CardSpec> parse_card_text(const std::string& text, std::string& image_path,
                                        std::string& error);

}  // namespace tq::sim
