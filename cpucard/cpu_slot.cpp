// Powering, resetting and setting up the contact slot.
#include <array>

#include "atr_protocol.h"
#include "commands.h"
#include "cpu_exchange.h"
#include "cpu_state.h"
#include "exchange.h"
#include "tqreader.h"

namespace tq {

std::int16_t cpu_reset(std::int32_t dev, std::uint8_t& atr_len, std::span<std::uint8_t> atr) {
  // Cleared first, so a failed reset leaves the slot in raw framing at N(S) 0.
  reset_cpu_state();
  if (std::int16_t result = send_frame(dev, cmd::kCpuReset, {})) return result;
  std::uint8_t length = 0;
  if (std::int16_t result = receive_card_bytes(dev, atr, length)) return result;
  atr_len = length;
  if (atr_announces_t1(atr.first(length))) cpu_protocol_t1 = 1;
  return TQ_OK;
}

}  // namespace tq

using tq::kMaxCardBytes;

extern "C" {

TQ_API int16_t tq_setcpu(int32_t dev, uint8_t setting) {
  const std::array<std::uint8_t, 1> payload{setting};
  return tq::exchange(dev, tq::cmd::kSetCpu, payload);
}

TQ_API int16_t tq_cpudown(int32_t dev) {
  return tq::exchange(dev, tq::cmd::kCpuDown, {});
}

TQ_API int16_t tq_cpureset(int32_t dev, uint8_t* atr_len, uint8_t* atr) {
  return tq::cpu_reset(dev, *atr_len, std::span<std::uint8_t>(atr, kMaxCardBytes));
}

}  // extern "C"
