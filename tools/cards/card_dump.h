// Reading a whole card sector by sector with a set of keys: what `dump` and
// the demo share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cards/card_access.h"
#include "cards/sector_walk.h"
#include "format/card_image.h"

namespace tqtool {

// Reads every sector of the image's layout into it, with a progress bar.
// Sectors that no key opens are noted in image.sectors and left as zeros;
// the key that opened a sector is put into its trailer, since a card reads
// key A back as zeros, and into the sector's state. When the reader stops
// answering, the walk ends there and says where and why; the sectors read
// before stay in the image.
WalkStop read_card(std::int32_t dev, std::span<const KeyChoice> keys, CardImage& image);

}  // namespace tqtool
