// The reader's real-time clock, as seven bytes or as fourteen digits. The
// bytes pass unchanged; what each field means is the reader's.
#include <span>

#include "device/clock_text.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "tqreader.h"

using namespace tq;

namespace {

// The clock is seven bytes; an answer of another length is refused rather
// than leaving part of the caller's bytes stale.
std::int16_t get_clock(Session& session, std::span<std::uint8_t, kClockBytes> clock) {
  return exchange_exact(session, cmd::kGetClock, {}, clock);
}

std::int16_t set_clock(Session& session, std::span<const std::uint8_t, kClockBytes> clock) {
  return exchange(session, cmd::kSetClock, clock);
}

}  // namespace

extern "C" {

TQ_API int16_t TQ_CALL tq_gettime(int32_t dev, uint8_t* clock) {
  if (tq::any_null(clock)) return TQ_ERR_PARAM;
  Session session(dev);
  return get_clock(session, std::span<std::uint8_t, kClockBytes>(clock, kClockBytes));
}

TQ_API int16_t TQ_CALL tq_gettimehex(int32_t dev, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  ClockBytes clock{};
  if (std::int16_t result = get_clock(session, clock)) return result;
  clock_to_text(clock, std::span<char, kClockTextLength>(text, kClockTextLength));
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tq_settime(int32_t dev, const uint8_t* clock) {
  if (tq::any_null(clock)) return TQ_ERR_PARAM;
  Session session(dev);
  return set_clock(session, std::span<const std::uint8_t, kClockBytes>(clock, kClockBytes));
}

TQ_API int16_t TQ_CALL tq_settimehex(int32_t dev, const char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  ClockBytes clock{};
  if (text_to_clock(text, clock) != TQ_OK) return TQ_ERR_PARAM;
  return set_clock(session, clock);
}

}  // extern "C"
