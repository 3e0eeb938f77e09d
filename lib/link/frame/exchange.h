// The common shape of a device function: send one request frame, and if the
// reader took it, receive its answer. The export families build on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/frame/frame_link.h"

namespace tq {

// Receives an answer whose data the caller does not need.
std::int16_t receive_dropped(Session& session, AnswerStart start = AnswerStart::after_stx);

// Receives an answer whose data must be exactly dest.size() bytes. Any other
// length is refused with -16 and dest is left untouched.
std::int16_t receive_exact(Session& session, std::span<std::uint8_t> dest);

// send_frame, then receive_dropped.
std::int16_t exchange(Session& session, std::uint8_t command,
                      std::span<const std::uint8_t> payload);

// send_frame, then receive_frame into answer (at most answer.size() bytes).
std::int16_t exchange(Session& session, std::uint8_t command, std::span<const std::uint8_t> payload,
                      std::span<std::uint8_t> answer, std::size_t* received);

// send_frame, then receive_exact into answer.
std::int16_t exchange_exact(Session& session, std::uint8_t command,
                            std::span<const std::uint8_t> payload, std::span<std::uint8_t> answer);

}  // namespace tq
