// The answer shape shared by the reset and the APDU exchange.
#include <algorithm>

#include "cpucard/cpu_exchange.h"
#include "link/frame/frame_link.h"
#include "tqreader.h"

namespace tq {

std::int16_t receive_card_bytes(Session& session, std::span<std::uint8_t> dest,
                                std::uint8_t& count) {
  FrameData answer;
  std::size_t received = 0;
  if (std::int16_t result = receive_frame(session, answer, &received)) return result;
  // The count byte is the reader's word on how many bytes follow; trusting it
  // over what came would copy bytes the reader never sent.
  if (received == 0) return TQ_ERR_LINK;
  const std::size_t announced = answer[0];
  if (announced != received - 1 || announced > dest.size()) return TQ_ERR_LINK;
  std::copy_n(answer.begin() + 1, announced, dest.begin());
  count = static_cast<std::uint8_t>(announced);
  return TQ_OK;
}

}  // namespace tq
