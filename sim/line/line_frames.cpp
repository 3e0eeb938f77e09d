/*
 * Builds answer frames unstuffed and doubles DLE bytes in a separate step, so the length and the
 * XOR count each data byte once.
 */
#include "line/line_frames.h"

#include <algorithm>

#include "line/line_bytes.h"

namespace tq::sim {

std::vector<std::uint8_t> answer_frame(std::uint8_t sequence, const Answer& answer) {
  const std::size_t length = std::min(answer.data.size(), kMaxFrameData);
  std::vector<std::uint8_t> frame;
  frame.reserve(length + 4);
  frame.push_back(sequence);
  frame.push_back(answer.status);
  // Fits one byte because length is at most 252.
  frame.push_back(static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) frame.push_back(answer.data[i]);
  // Taken before the check byte joins: 01 00 01 10 gives 10.
  frame.push_back(xor_of(frame));
  return frame;
}

std::uint8_t xor_of(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (const std::uint8_t b : bytes) x ^= b;
  return x;
}

void append_stuffed(std::vector<std::uint8_t>& line, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    line.push_back(b);
    // Keeps a 0x10 in the frame from passing for the closing DLE ETX.
    if (b == kDle) line.push_back(kDle);
  }
}

}  // namespace tq::sim
