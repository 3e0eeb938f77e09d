/*
 * Plays the reader's side of the link as a state machine fed by the host's own writes. Each byte
 * written goes through take, which queues any reply in to_host_ before write returns, and read
 * then drains that queue. One exchange runs through the four Expect states in order and ends back
 * at stx, ready for the next request.
 */
#include "memory_reader.h"

namespace tq::bench {
namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kDle = 0x10;

// Status 0 and 16 bytes, stuffed, closed by DLE ETX.
std::vector<std::uint8_t> block_answer() {
  // The length 16 equals DLE, and so does the check: 0x40 to 0x4F cancel out under XOR, leaving
  // 0x10. Both are doubled below, so the 20 frame bytes become 24 on the line with DLE ETX.
  std::vector<std::uint8_t> frame{0x00, 0x00, 16};
  for (std::uint8_t i = 0; i < 16; ++i) frame.push_back(static_cast<std::uint8_t>(0x40 + i));
  std::uint8_t check = 0;
  for (std::uint8_t byte : frame) check ^= byte;
  frame.push_back(check);
  std::vector<std::uint8_t> line;
  for (std::uint8_t byte : frame) {
    line.push_back(byte);
    if (byte == kDle) line.push_back(kDle);
  }
  line.push_back(kDle);
  line.push_back(kEtx);
  return line;
}

}  // namespace

std::int32_t MemoryReader::read(std::span<std::uint8_t> dest) {
  // Never waits: an empty queue gives 0, and a short one gives fewer bytes than asked.
  std::size_t moved = 0;
  while (moved < dest.size() && !to_host_.empty()) {
    dest[moved++] = to_host_.front();
    to_host_.pop_front();
  }
  return static_cast<std::int32_t>(moved);
}

std::int32_t MemoryReader::write(std::span<const std::uint8_t> src) {
  for (std::uint8_t byte : src) take(byte);
  return static_cast<std::int32_t>(src.size());
}

void MemoryReader::take(std::uint8_t byte) {
  switch (expect_) {
    case Expect::stx:
      if (byte == kStx) {
        to_host_.push_back(kDle);
        expect_ = Expect::frame;
        after_dle_ = false;
      }
      break;
    case Expect::frame:
      if (after_dle_ && byte == kEtx) {
        to_host_.push_back(kDle);
        to_host_.push_back(kStx);
        expect_ = Expect::answer_dle;
      }
      // The second DLE of a stuffed pair clears the flag, so in DLE DLE ETX the ETX counts as data
      // and does not end the frame.
      after_dle_ = !after_dle_ && byte == kDle;
      break;
    case Expect::answer_dle:
      if (answer_.empty()) answer_ = block_answer();
      to_host_.insert(to_host_.end(), answer_.begin(), answer_.end());
      expect_ = Expect::final_dle;
      break;
    case Expect::final_dle:
      expect_ = Expect::stx;
      break;
  }
}

std::unique_ptr<SerialPort> MemoryPlatform::open_port(const std::string& name,
                                                      std::span<const SerialPort* const>,
                                                      OpenError& error) {
  const bool reader_port = name == "memory:0";
  error = reader_port ? OpenError::none : OpenError::failed;
  return reader_port ? borrow_port(reader) : nullptr;
}

}  // namespace tq::bench
