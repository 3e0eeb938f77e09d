// Going through every sector of a card with a progress bar: what dump and
// restore share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cards/card_access.h"
#include "format/card_layout.h"
#include "format/progress_bar.h"

namespace tqtool {

// Why a walk ended before its last sector: the reader or the link failed, so
// going on would only fail again.
struct WalkStop {
  int sector = -1;       // the sector it stopped at; -1 when it went through
  int status = 0;        // the status of the failure
  std::string sentence;  // the failure as a sentence
  bool stopped() const { return sector >= 0; }
};

// Runs `one_sector` for each sector of the layout, in order, with a progress
// bar in blocks under `label`; `one_sector` may update the bar within its
// sector and gives the result of the call that failed, if any. The card is
// found before the first sector and again after a failed one, since a
// refused authentication leaves it unselected. A link failure (a negative
// status), or a card that cannot be found again, ends the walk there.
WalkStop walk_sectors(std::int32_t dev, const CardLayout& layout, const char* label,
                      const std::function<CallResult(int sector, ProgressBar& bar)>& one_sector);

}  // namespace tqtool
