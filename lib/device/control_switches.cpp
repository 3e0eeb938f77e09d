// The reader's status and its run-time switches, one exchange each. The bytes
// mean what the reader makes of them.
#include <array>
#include <span>

#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/frame/frame_link.h"
#include "link/null_pointers.h"
#include "tqreader.h"

using namespace tq;

namespace {

std::int16_t send_switch(Session& session, std::uint8_t command, std::uint8_t value) {
  const std::array<std::uint8_t, 1> payload{value};
  return exchange(session, command, payload);
}

}  // namespace

extern "C" {

// The status is as long as the reader makes it; no answer carries more than
// 252 bytes, and no more are ever written.
TQ_API int16_t TQ_CALL tq_get_status(int32_t dev, uint8_t* status) {
  if (tq::any_null(status)) return TQ_ERR_PARAM;
  Session session(dev);
  return exchange(session, cmd::kGetStatus, {}, {status, kMaxFrameData}, nullptr);
}

TQ_API int16_t TQ_CALL tq_set_control_bit(int32_t dev, uint8_t bit) {
  Session session(dev);
  return send_switch(session, cmd::kSetControlBit, bit);
}

TQ_API int16_t TQ_CALL tq_clr_control_bit(int32_t dev, uint8_t bit) {
  Session session(dev);
  return send_switch(session, cmd::kClearControlBit, bit);
}

TQ_API int16_t TQ_CALL tq_setbptime(int32_t dev, uint8_t time) {
  Session session(dev);
  if (time == 0) return TQ_ERR_PARAM;
  return send_switch(session, cmd::kSetBeepTime, time);
}

TQ_API int16_t TQ_CALL tq_set_autoflag(int32_t dev, uint8_t flag) {
  Session session(dev);
  return send_switch(session, cmd::kSetAutoFlag, flag);
}

}  // extern "C"
