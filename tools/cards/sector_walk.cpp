/*
 * Calls `one_sector` for each sector in ascending order and finds the card again only when the
 * last sector left it unselected. A failed search or a negative status ends the walk.
 */
#include "cards/sector_walk.h"

#include "messages/status_text.h"
#include "tqreader.h"

namespace tqtool {

WalkStop walk_sectors(std::int32_t dev, const CardLayout& layout, const char* label,
                      const std::function<CallResult(int sector, ProgressBar& bar)>& one_sector) {
  ProgressBar bar(label, static_cast<std::size_t>(layout.block_count()), "blocks");
  bool card_selected = false;
  for (int sector = 0; sector < layout.sector_count(); ++sector) {
    if (!card_selected) {
      CardIdentity card;
      const CallResult found = find_card(dev, card);
      if (!found.ok()) {
        const Attempt attempt{"Finding the card for sector " + std::to_string(sector), found.call};
        return {sector, found.status, failure_sentence(attempt, found.status)};
      }
    }
    const CallResult result = one_sector(sector, bar);
    if (result.status < 0) {
      // The sentence stays empty for the caller to fill from its own note on the sector.
      return {sector, result.status, {}};
    }
    // A refusal costs the card its selection, so the next round finds it again.
    card_selected = result.ok();
    bar.update(static_cast<std::size_t>(CardLayout::first_block(sector) +
                                        CardLayout::blocks_in_sector(sector)));
  }
  return {};
}

}  // namespace tqtool
