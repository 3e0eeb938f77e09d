/*
 * Runs one request, select_card and halt in that order, and fills the caller's card only once the
 * halt has succeeded.
 */
#include "cards/card_presence.h"

#include "tqreader.h"
#include "tqreader_ext.h"

namespace tqtool {

CallResult poll_card(std::int32_t dev, std::optional<SeenCard>& card) {
  CardIdentity requested;
  const int request = tqx_request_once(dev, kRequestWakeUp, &requested.type);
  if (request == TQ_READER_NO_CARD) {
    card.reset();
    return {TQ_OK, "tqx_request_once"};
  }
  if (request != TQ_OK) return {request, "tqx_request_once"};
  CardIdentity found;
  if (CallResult result = select_card(dev, requested, found); !result.ok()) return result;
  if (const int status = tq_halt(dev); status != TQ_OK) return {status, "tq_halt"};
  // Until here `card` keeps its value from before the call, so a caller must check the result
  // before trusting it.
  card = SeenCard{found.type, card_type_name(found.type), found.serial, std::move(found.uid)};
  return {TQ_OK, "tq_halt"};
}

}  // namespace tqtool
