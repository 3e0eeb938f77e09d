#include "sector_walk.h"

#include "card_access.h"
#include "tqreader.h"

namespace tqtool {

int walk_sectors(std::int32_t dev, const CardLayout& layout, const char* label,
                 const std::function<bool(int sector, ProgressBar& bar)>& one_sector,
                 std::string& action) {
  ProgressBar bar(label, static_cast<std::size_t>(layout.block_count()), "blocks");
  bool card_selected = false;
  for (int sector = 0; sector < layout.sector_count(); ++sector) {
    if (!card_selected) {
      std::uint32_t serial = 0;
      const int status = find_card(dev, serial);
      if (status != TQ_OK) {
        action = "Finding the card for sector " + std::to_string(sector);
        return status;
      }
    }
    card_selected = one_sector(sector, bar);
    bar.update(static_cast<std::size_t>(CardLayout::first_block(sector) +
                                        CardLayout::blocks_in_sector(sector)));
  }
  return TQ_OK;
}

}  // namespace tqtool
