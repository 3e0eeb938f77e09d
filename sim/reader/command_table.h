// The table that maps each command code to the reader's handler for it:
// (command, payload) -> (status, data).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tq::sim {

struct Answer {
  std::uint8_t status = 0;
  std::vector<std::uint8_t> data;
  // Raw bytes sent ahead of the answer frame (the card image of command 0x96).
  std::vector<std::uint8_t> raw_block;
};

using CommandHandler = std::function<Answer(std::span<const std::uint8_t> payload)>;

class CommandTable {
 public:
  void add(std::uint8_t command, CommandHandler handler) {
    handlers_[command] = std::move(handler);
  }
  bool knows(std::uint8_t command) const { return static_cast<bool>(handlers_[command]); }
  // The handler's answer; unknown commands get `unknown_status`.
  Answer run(std::uint8_t command, std::span<const std::uint8_t> payload,
             std::uint8_t unknown_status) const {
    if (!handlers_[command]) return Answer{unknown_status, {}, {}};
    return handlers_[command](payload);
  }

 private:
  std::array<CommandHandler, 256> handlers_;
};

}  // namespace tq::sim
