// Going through every sector of a card with a progress bar: what dump and
// restore share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "card_layout.h"
#include "progress_bar.h"

namespace tqtool {

// Runs `one_sector` for each sector of the layout, in order, with a progress
// bar in blocks under `label`; `one_sector` may update the bar within its
// sector and gives false when the sector failed. The card is found before
// the first sector and again after a failed one, since a refused
// authentication leaves it unselected. Gives TQ_OK, or the status of a
// failure to find the card, with `action` naming it.
int walk_sectors(std::int32_t dev, const CardLayout& layout, const char* label,
                 const std::function<bool(int sector, ProgressBar& bar)>& one_sector,
                 std::string& action);

}  // namespace tqtool
