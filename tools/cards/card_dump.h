// Reading a whole card sector by sector with a set of keys: what `dump` and
// the demo share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "card_access.h"
#include "card_image.h"

namespace tqtool {

// Reads every sector of the image's layout into it, with a progress bar.
// Sectors that no key opens are noted in image.sectors and left as zeros;
// the key that opened a sector is put into its trailer, since a card reads
// key A back as zeros. Gives TQ_OK, or the status of the first failure to
// find the card at all, with `action` naming it.
int read_card(std::int32_t dev, std::span<const KeyChoice> keys, CardImage& image,
              std::string& action);

}  // namespace tqtool
