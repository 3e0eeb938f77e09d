// The reader's status and its run-time switches, one exchange each. The bytes
// mean what the reader makes of them.
#include <array>
#include <span>

#include "commands.h"
#include "exchange.h"
#include "frame_link.h"
#include "tqreader.h"

using namespace tq;

namespace {

std::int16_t send_switch(std::int32_t dev, std::uint8_t command, std::uint8_t value) {
  const std::array<std::uint8_t, 1> payload{value};
  return exchange(dev, command, payload);
}

}  // namespace

extern "C" {

// The status is as long as the reader makes it; no answer carries more than
// 252 bytes, and no more are ever written.
TQ_API int16_t tq_get_status(int32_t dev, uint8_t* status) {
  return exchange(dev, cmd::kGetStatus, {}, {status, kMaxFrameData}, nullptr);
}

TQ_API int16_t tq_set_control_bit(int32_t dev, uint8_t bit) {
  return send_switch(dev, cmd::kSetControlBit, bit);
}

TQ_API int16_t tq_clr_control_bit(int32_t dev, uint8_t bit) {
  return send_switch(dev, cmd::kClearControlBit, bit);
}

TQ_API int16_t tq_setbptime(int32_t dev, uint8_t time) {
  if (time == 0) return TQ_ERR_PARAM;
  return send_switch(dev, cmd::kSetBeepTime, time);
}

TQ_API int16_t tq_set_autoflag(int32_t dev, uint8_t flag) {
  return send_switch(dev, cmd::kSetAutoFlag, flag);
}

}  // extern "C"
