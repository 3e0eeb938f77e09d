// The buzzer and the light.
#include <array>

#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/frame/frame_link.h"
#include "link/frame/line_trace.h"
#include "tqreader.h"

using namespace tq;

namespace {

constexpr std::int32_t kBeepUnitMs = 10;

}  // namespace

extern "C" {

TQ_API int16_t TQ_CALL tq_beep(int32_t dev, uint16_t time_10ms) {
  Session session(dev);
  const std::array<std::uint8_t, 2> payload{static_cast<std::uint8_t>(time_10ms),
                                            static_cast<std::uint8_t>(time_10ms >> 8)};
  if (std::int16_t result = send_frame(session, cmd::kBeep, payload)) return result;
  // The reader answers once the beep is over; the answer is collected only
  // then. The whole wait is taken even for beeps longer than 32767 ms.
  const std::int32_t beep_ms = std::int32_t{time_10ms} * kBeepUnitMs;
  trace_note(session, "..", "waiting %d ms for the beep to end", static_cast<int>(beep_ms));
  wait_ms(beep_ms);
  return receive_dropped(session);
}

TQ_API int16_t TQ_CALL tq_light(int32_t dev, int16_t state) {
  Session session(dev);
  if (state != 0 && state != 1) return TQ_ERR_INVALID;
  const std::array<std::uint8_t, 2> payload{0x00, static_cast<std::uint8_t>(state)};
  return exchange(session, cmd::kLight, payload);
}

}  // extern "C"
