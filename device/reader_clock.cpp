// The reader's real-time clock, as seven bytes or as fourteen digits. The
// bytes pass unchanged; what each field means is the reader's.
#include <span>

#include "clock_text.h"
#include "commands.h"
#include "exchange.h"
#include "tqreader.h"

using namespace tq;

namespace {

// The clock is seven bytes; an answer of another length is refused rather
// than leaving part of the caller's bytes stale.
std::int16_t get_clock(std::int32_t dev, std::span<std::uint8_t, kClockBytes> clock) {
  return exchange_exact(dev, cmd::kGetClock, {}, clock);
}

std::int16_t set_clock(std::int32_t dev, std::span<const std::uint8_t, kClockBytes> clock) {
  return exchange(dev, cmd::kSetClock, clock);
}

}  // namespace

extern "C" {

TQ_API int16_t tq_gettime(int32_t dev, uint8_t* clock) {
  return get_clock(dev, std::span<std::uint8_t, kClockBytes>(clock, kClockBytes));
}

TQ_API int16_t tq_gettimehex(int32_t dev, char* text) {
  ClockBytes clock{};
  if (std::int16_t result = get_clock(dev, clock)) return result;
  clock_to_text(clock, std::span<char, kClockTextLength>(text, kClockTextLength));
  return TQ_OK;
}

TQ_API int16_t tq_settime(int32_t dev, const uint8_t* clock) {
  return set_clock(dev, std::span<const std::uint8_t, kClockBytes>(clock, kClockBytes));
}

TQ_API int16_t tq_settimehex(int32_t dev, const char* text) {
  ClockBytes clock{};
  if (text_to_clock(text, clock) != TQ_OK) return TQ_ERR_PARAM;
  return set_clock(dev, clock);
}

}  // extern "C"
