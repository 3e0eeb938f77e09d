/*
 * Plays the reader from a queue of steps that a test fills in advance. The fake port passes each
 * host byte to take(), which holds it against the front step; once that step is satisfied,
 * finish_step() removes it and queues its reply on the port. Requests and raw blocks are kept for
 * the test to inspect, and bytes that do not fit are noted as text without ending the script. The
 * functions at the top build the answer frames used as replies.
 */
#include "support/scripted_reader.h"

#include <cstdio>

#include "link/frame/frame_link.h"

namespace tq::testing {

// Doubling each DLE lets the receiver tell a data byte of that value from the DLE that comes
// before the closing ETX.
Bytes stuffed(std::span<const std::uint8_t> frame) {
  Bytes line;
  for (std::uint8_t byte : frame) {
    line.push_back(byte);
    if (byte == kDle) line.push_back(kDle);
  }
  return line;
}

namespace {

Bytes raw_answer(std::uint8_t status, std::span<const std::uint8_t> data, std::uint8_t sequence) {
  Bytes frame;
  frame.reserve(data.size() + 4);
  frame.push_back(sequence);
  frame.push_back(status);
  frame.push_back(static_cast<std::uint8_t>(data.size()));
  for (std::uint8_t byte : data) frame.push_back(byte);
  // The check byte is the XOR of all bytes before it, so a whole frame XORs to 0. Sequence 0,
  // status 0 and the single data byte 05 give 00 00 01 05 and the check 04.
  std::uint8_t check = 0;
  for (std::uint8_t byte : frame) check ^= byte;
  frame.push_back(check);
  return frame;
}

Bytes closed(Bytes frame) {
  // Stuffing comes before the closing pair is added; otherwise the closing DLE would be doubled
  // and read as data.
  Bytes line = stuffed(frame);
  line.push_back(kDle);
  line.push_back(kEtx);
  return line;
}

}  // namespace

Bytes answer_frame(std::uint8_t status, std::span<const std::uint8_t> data, std::uint8_t sequence) {
  return closed(raw_answer(status, data, sequence));
}

Bytes answer_frame_bad_check(std::uint8_t status, std::span<const std::uint8_t> data) {
  Bytes frame = raw_answer(status, data, 0);
  frame.back() ^= 0x01;
  // Keeps the spoiled byte from being a DLE, which stuffing would double. It then differs from the
  // right check by 0x03, so it is still wrong.
  if (frame.back() == kDle) frame.back() ^= 0x02;
  return closed(frame);
}

ScriptedReader::ScriptedReader(FakePort& port) : port_(port) {
  // The port has one handler, which points at this object, so a second reader on the same port
  // would replace the first. The port must outlive the reader, whose destructor removes the
  // handler.
  port_.on_host_byte = [this](std::uint8_t value, Parity) { take(value); };
}

ScriptedReader::~ScriptedReader() {
  port_.on_host_byte = nullptr;
}

ScriptedReader& ScriptedReader::on_byte(std::uint8_t expected, Bytes reply,
                                        std::uint32_t delay_ms) {
  steps_.push_back({Wait::byte, expected, 0, std::move(reply), delay_ms});
  return *this;
}

ScriptedReader& ScriptedReader::on_any_byte(Bytes reply, std::uint32_t delay_ms) {
  steps_.push_back({Wait::any_byte, 0, 0, std::move(reply), delay_ms});
  return *this;
}

ScriptedReader& ScriptedReader::on_frame(Bytes reply, std::uint32_t delay_ms) {
  steps_.push_back({Wait::frame, 0, 0, std::move(reply), delay_ms});
  return *this;
}

ScriptedReader& ScriptedReader::on_raw(std::size_t count, Bytes reply, std::uint32_t delay_ms) {
  steps_.push_back({Wait::raw, 0, count, std::move(reply), delay_ms});
  return *this;
}

// Queues four steps: STX, the request frame, the DLE that lets the answer out, and the DLE that
// accepts it.
ScriptedReader& ScriptedReader::answer(std::uint8_t status, Bytes data) {
  take_request();
  on_byte(kDle, answer_frame(status, data));
  return on_byte(kDle);
}

ScriptedReader& ScriptedReader::echo_address(std::uint8_t address) {
  return on_byte(address, {address});
}

ScriptedReader& ScriptedReader::take_request() {
  on_byte(kStx, {kDle});
  // The DLE accepts the request and the STX announces the answer.
  return on_frame({kDle, kStx});
}

void ScriptedReader::finish_step() {
  // The step is moved out before it is popped, which ends the reference that take() holds; take()
  // therefore returns straight after this call.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  collected_.clear();
  after_dle_ = false;
  if (!step.reply.empty()) port_.send_to_host(step.reply, step.delay_ms);
}

void ScriptedReader::take(std::uint8_t value) {
  if (steps_.empty()) {
    char text[48];
    std::snprintf(text, sizeof text, "0x%02X with no step waiting", value);
    unexpected_.emplace_back(text);
    return;
  }
  Step& step = steps_.front();
  switch (step.wait) {
    case Wait::byte:
      // A wrong byte is noted and the step keeps waiting, so the right byte can still complete it
      // later.
      if (value != step.byte) {
        char text[64];
        std::snprintf(text, sizeof text, "0x%02X where 0x%02X was awaited", value, step.byte);
        unexpected_.emplace_back(text);
        return;
      }
      finish_step();
      return;
    case Wait::any_byte:
      finish_step();
      return;
    case Wait::raw:
      collected_.push_back(value);
      // The size is compared after the byte is added, so a raw step needs a count of at least 1.
      if (collected_.size() == step.count) {
        raw_blocks_.push_back(collected_);
        finish_step();
      }
      return;
    case Wait::frame:
      // After a DLE, ETX ends the frame and any other byte is kept as data without that DLE.
      if (after_dle_) {
        after_dle_ = false;
        if (value == kEtx) {
          Request request;
          std::uint8_t check = 0;
          for (std::uint8_t byte : collected_) check ^= byte;
          // The XOR includes the check byte, so a sound frame gives 0. Four bytes is the least a
          // frame can have: sequence, command, length and check. A shorter one is still recorded,
          // with check_ok false and its other fields empty or zero.
          request.check_ok = check == 0 && collected_.size() >= 4;
          if (collected_.size() >= 4) {
            request.sequence = collected_[0];
            request.command = collected_[1];
            // The payload is what lies between the three leading bytes and the check: 00 20 02 AA
            // BB 33 gives AA BB. Its size follows from the bytes received, not from the length
            // byte.
            request.payload.assign(collected_.begin() + 3, collected_.end() - 1);
          }
          requests_.push_back(std::move(request));
          finish_step();
          return;
        }
        collected_.push_back(value);  // a doubled DLE stands for one
        return;
      }
      if (value == kDle) {
        after_dle_ = true;
        return;
      }
      collected_.push_back(value);
      return;
  }
}

}  // namespace tq::testing
