// The control bytes and frame limits of the reader's serial link, as the
// reader's side of it uses them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq::sim {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kNak = 0x15;

// A frame, sequence byte through check byte, fits 256 bytes; its data hold
// at most 252.
inline constexpr std::size_t kFrameSize = 256;
inline constexpr std::size_t kMaxFrameData = kFrameSize - 4;

}  // namespace tq::sim
