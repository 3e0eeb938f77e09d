// Writing a card image back sector by sector: what `restore` does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "card_access.h"
#include "card_image.h"

namespace tqtool {

struct RestoreChoices {
  bool skip_trailers = false;  // leave the card's keys and access bits alone
  bool block0 = false;         // write block 0 too
};

// Writes every sector of the image to the card found in the field, data
// blocks first and the trailer last, with a progress bar. Each sector is
// opened with the given keys, then with the keys of its trailer in the image.
// A trailer whose access bytes contradict themselves is never written.
// Sectors that fail are noted in image.sectors (done false). Gives TQ_OK, or
// the status of the first failure to find the card at all, with `action`
// naming it; `blocks_written` counts the blocks that went to the card.
int write_card(std::int32_t dev, std::span<const KeyChoice> keys, const RestoreChoices& choices,
               CardImage& image, int& blocks_written, std::string& action);

}  // namespace tqtool
