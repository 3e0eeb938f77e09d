// Powering, resetting and setting up the contact slot.
#include <array>

#include "cpucard/answer_to_reset.h"
#include "cpucard/cpu_exchange.h"
#include "cpucard/cpu_state.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {

// Asks the reader for a card reset, collects the ATR and derives this device's framing from it.
// atr needs room for the longest card answer, because the bytes are received straight into it.
std::int16_t cpu_reset(Session& session, std::uint8_t& atr_len, std::span<std::uint8_t> atr) {
  // Cleared first, so a failed reset leaves the slot in raw framing at N(S) 0.
  ContactCard& card = session.line().memory.contact;
  reset_cpu_slot(card);
  if (std::int16_t result = send_frame(session, cmd::kCpuReset, {})) return result;
  std::uint8_t length = 0;
  if (std::int16_t result = receive_card_bytes(session, atr, length)) return result;
  // Written only once the ATR has arrived, so after a failure the caller's length keeps its old
  // value.
  atr_len = length;
  const AtrProtocol protocol = read_answer_to_reset(atr.first(length));
  card.t1 = protocol.t1;
  card.card_field_size = protocol.card_field_size;
  return TQ_OK;
}

}  // namespace tq

using tq::kMaxCardBytes;

extern "C" {

TQ_API int16_t TQ_CALL tq_setcpu(int32_t dev, uint8_t setting) {
  tq::Session session(dev);
  const std::array<std::uint8_t, 1> payload{setting};
  return tq::exchange(session, tq::cmd::kSetCpu, payload);
}

TQ_API int16_t TQ_CALL tq_cpudown(int32_t dev) {
  tq::Session session(dev);
  return tq::exchange(session, tq::cmd::kCpuDown, {});
}

TQ_API int16_t TQ_CALL tq_cpureset(int32_t dev, uint8_t* atr_len, uint8_t* atr) {
  // Tested before the session is opened, and before *atr_len is turned into a reference.
  if (tq::any_null(atr_len, atr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  // The buffer's real size cannot be seen here: the caller must provide kMaxCardBytes (251) bytes,
  // however short the ATR turns out to be.
  return tq::cpu_reset(session, *atr_len, std::span<std::uint8_t>(atr, kMaxCardBytes));
}

}  // extern "C"
