// One presence poll of a reader's field, for `watch`.
#pragma once

#include <cstdint>
#include <optional>

#include "cards/card_access.h"
#include "format/watch_events.h"

namespace tqtool {

// Asks the field once (wake-up, so a card halted by the last poll answers
// again); when a card answers, reads its serial number through anticollision
// and selection and halts it, so that every poll finds the card in the same
// state and a card never lingers selected between polls. An empty field is
// a success without a card. A failure gives the call that failed; the card
// in the field is then unknown.
//
// On the line: an empty field costs one exchange (the request), a card four
// (request, anticollision, selection, halt), a card with a double-size
// serial number six.
CallResult poll_card(std::int32_t dev, std::optional<SeenCard>& card);

}  // namespace tqtool
