/*
 * Pairs a request with its answer for the export families, in variants that drop the data, copy up
 * to a limit or demand an exact length. A non-zero result from send_frame is returned at once, so
 * no answer is awaited for a request that failed.
 */
#include "link/frame/exchange.h"

#include <algorithm>

#include "tqreader.h"

namespace tq {

std::int16_t receive_dropped(Session& session, AnswerStart start) {
  // Holds the largest possible answer, so none is refused for its length.
  FrameData scratch;
  return receive_frame(session, scratch, nullptr, start);
}

std::int16_t receive_exact(Session& session, std::span<std::uint8_t> dest) {
  // Received here first because receive_frame accepts an answer shorter than its buffer: 10 bytes
  // for a dest of 16 would be copied and reported as success.
  FrameData answer;
  std::size_t received = 0;
  if (std::int16_t result = receive_frame(session, answer, &received)) return result;
  if (received != dest.size()) return TQ_ERR_LINK;
  std::copy_n(answer.begin(), received, dest.begin());
  return TQ_OK;
}

std::int16_t exchange(Session& session, std::uint8_t command,
                      std::span<const std::uint8_t> payload) {
  if (std::int16_t result = send_frame(session, command, payload)) return result;
  return receive_dropped(session);
}

std::int16_t exchange(Session& session, std::uint8_t command, std::span<const std::uint8_t> payload,
                      std::span<std::uint8_t> answer, std::size_t* received) {
  if (std::int16_t result = send_frame(session, command, payload)) return result;
  return receive_frame(session, answer, received);
}

std::int16_t exchange_exact(Session& session, std::uint8_t command,
                            std::span<const std::uint8_t> payload, std::span<std::uint8_t> answer) {
  if (std::int16_t result = send_frame(session, command, payload)) return result;
  return receive_exact(session, answer);
}

}  // namespace tq
