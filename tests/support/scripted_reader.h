// The reader's side of the link as a script: each step waits for what the
// library sends (one byte, a whole request frame, or a raw block) and then
// answers with bytes. A test states what the reader does; the fake port
// records what appeared on the line and when.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace tq::testing {

using Bytes = std::vector<std::uint8_t>;

// A request frame as the reader received it, unstuffed.
struct Request {
  std::uint8_t sequence = 0;
  std::uint8_t command = 0;
  Bytes payload;
  bool check_ok = false;
};

// An answer frame on the line: stuffed sequence, status, length, data and
// check byte, closed by DLE ETX.
Bytes answer_frame(std::uint8_t status, std::span<const std::uint8_t> data,
                   std::uint8_t sequence = 0);
// The same bytes with the check byte spoiled.
Bytes answer_frame_bad_check(std::uint8_t status, std::span<const std::uint8_t> data);
// DLE stuffing of raw frame bytes (no DLE ETX).
Bytes stuffed(std::span<const std::uint8_t> frame);

class ScriptedReader {
 public:
  explicit ScriptedReader(FakePort& port);
  ~ScriptedReader();

  // --- Steps --------------------------------------------------------------
  // Waits for this byte from the library, then replies.
  ScriptedReader& on_byte(std::uint8_t expected, Bytes reply = {}, std::uint32_t delay_ms = 0);
  // Waits for any one byte.
  ScriptedReader& on_any_byte(Bytes reply = {}, std::uint32_t delay_ms = 0);
  // Waits for a stuffed request frame up to its DLE ETX (the STX before it is
  // a step of its own), records it, then replies.
  ScriptedReader& on_frame(Bytes reply = {}, std::uint32_t delay_ms = 0);
  // Waits for a raw block of count bytes, records it, then replies.
  ScriptedReader& on_raw(std::size_t count, Bytes reply = {}, std::uint32_t delay_ms = 0);

  // --- Whole exchanges ------------------------------------------------------
  // A reader that takes the request and answers with this status and data,
  // and sees its answer accepted.
  ScriptedReader& answer(std::uint8_t status, Bytes data = {});
  // The RS-485 address step: the station echoes its address.
  ScriptedReader& echo_address(std::uint8_t address);
  // Takes the request (STX, frame) and sends STX, stopping there.
  ScriptedReader& take_request();

  // --- What happened --------------------------------------------------------
  const std::vector<Request>& requests() const { return requests_; }
  const std::vector<Bytes>& raw_blocks() const { return raw_blocks_; }
  // Host bytes that came when no step was waiting, or not the byte a step
  // waited for; each as a short description.
  const std::vector<std::string>& unexpected() const { return unexpected_; }
  std::size_t steps_left() const { return steps_.size(); }

 private:
  enum class Wait { byte, any_byte, frame, raw };
  struct Step {
    Wait wait;
    std::uint8_t byte = 0;
    std::size_t count = 0;
    Bytes reply;
    std::uint32_t delay_ms = 0;
  };

  void take(std::uint8_t value);
  void finish_step();

  FakePort& port_;
  std::deque<Step> steps_;
  std::vector<Request> requests_;
  std::vector<Bytes> raw_blocks_;
  std::vector<std::string> unexpected_;
  Bytes collected_;  // frame or raw bytes so far
  bool after_dle_ = false;
};

}  // namespace tq::testing
