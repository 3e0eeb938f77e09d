// The longest a single-frame export (tq_read, tq_write) may take by the
// link's own rules, for a reader that sends each of its answers at once (as
// the simulated reader does; line noise changes bytes, not their timing).
//
// A wait for one byte ends when a port read has come back empty and the
// byte's deadline (550 or 720 ms) has passed; on a silent line one port read
// lasts 700 ms for the byte plus 700 ms, so every one-byte wait ends within
//   R = 1400 ms.
// A wrong byte costs a pause of P = 720 ms, and each side has 3 tries.
//
// Request (send_frame), per try: the DLE after STX (R), the DLE after DLE ETX
// (R), and a pause (P):                         3 x (2R + P) = 10560 ms.
// Answer (receive_frame), per try: the reader's STX (R), then one missing
// frame byte (R), a stuffing error (R + P) or a frame not closed by DLE ETX
// (2R) - or a wrong byte instead of STX (P) - at most R + 2R:
//                                               3 x 3R       = 12600 ms.
// In all 23160 ms; the pauses and waits are sleeps, so a loaded machine adds
// little to them.
#pragma once

#include <cstdint>

namespace tq::soak {

inline constexpr std::uint64_t kOneByteWaitMs = 1400;
inline constexpr std::uint64_t kPauseMs = 720;
inline constexpr std::uint64_t kTries = 3;

inline constexpr std::uint64_t kRequestBoundMs = kTries * (2 * kOneByteWaitMs + kPauseMs);
inline constexpr std::uint64_t kAnswerBoundMs = kTries * 3 * kOneByteWaitMs;
inline constexpr std::uint64_t kExchangeBoundMs = kRequestBoundMs + kAnswerBoundMs;
static_assert(kExchangeBoundMs == 23160);

}  // namespace tq::soak
