#include "line/link_server.h"

#include <chrono>

#include "line/exchange_text.h"
#include "line/line_bytes.h"
#include "line/line_frames.h"
#include "reader/command_codes.h"

namespace tq::sim {
namespace {

// How long the reader waits for each byte at each step. The host writes a
// request frame byte after byte without pauses, so a short gap inside it
// means the host has given up on it; the host's own reply to an answer can
// follow a pause of 720 ms. The waits for the host's reply begin when the
// reader's bytes are written and are lengthened by the time those bytes take
// on the line at the host's baud rate. Between exchanges it waits without a
// deadline: only a byte from the host, or a wake (a change to the model, which
// may have queued unrequested output, or stop()), ends that wait.
constexpr int kRequestByteMs = 300;
constexpr int kHostDleMs = 1000;
constexpr int kHostReplyMs = 2000;
constexpr int kChunkByteMs = 1000;
constexpr int kQuietMs = 100;
constexpr int kMaxDrainMs = 1000;
constexpr int kMaxSends = 3;  // the host itself gives up after its third try
constexpr std::size_t kMaxRequestFrame = kFrameSize;
constexpr std::size_t kChunkSize = 64;
constexpr std::size_t kChunks = 16;
constexpr std::uint8_t kWrongEchoMask = 0xFF;
constexpr std::uint8_t kStuffingErrorByte = 0x05;
constexpr std::uint8_t kNotDleEtx = 0x00;

using Clock = std::chrono::steady_clock;

}  // namespace

LinkServer::LinkServer(std::vector<std::unique_ptr<Reader>>& readers, std::mutex& mutex,
                       LogSink log)
    : readers_(readers), mutex_(mutex), log_(std::move(log)) {}

void LinkServer::stop() {
  stopping_ = true;
  line_.wake();
}

void LinkServer::log(const std::string& line) {
  if (log_) log_(line);
}

void LinkServer::flush() {
  if (out_.empty()) return;
  line_.write(out_);
  out_.clear();
}

bool LinkServer::next_byte(int timeout_ms, LineByte& byte) {
  flush();
  if (pending_) {
    byte = *pending_;
    pending_.reset();
    return true;
  }
  if (line_.buffered_byte(byte)) {
    corrupt_incoming(byte);
    return true;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!stopping_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const ReadOutcome outcome = line_.read_byte(static_cast<int>(left.count()), byte, true);
    if (outcome == ReadOutcome::byte) {
      corrupt_incoming(byte);
      return true;
    }
    if (outcome == ReadOutcome::timeout) return false;
  }
  return false;
}

std::uint8_t LinkServer::address_of(Reader& reader) {
  std::lock_guard lock(mutex_);
  return reader.address();
}

bool LinkServer::take_fault(Reader& reader, Fault fault) {
  std::lock_guard lock(mutex_);
  return reader.faults().take(fault);
}

void LinkServer::send(Reader& reader, std::span<const std::uint8_t> bytes) {
  const std::size_t from = out_.size();
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  std::lock_guard lock(mutex_);
  Faults& faults = reader.faults();
  if (faults.noise_rate() <= 0.0) return;
  for (std::size_t i = from; i < out_.size(); ++i) out_[i] = faults.apply_noise(out_[i]);
}

void LinkServer::corrupt_incoming(LineByte& byte) {
  if (readers_.empty()) return;
  // Whether the noise reaches the host's bytes at all is looked at once per
  // read from the line. Where it does, each byte still takes its draw when
  // it is used, so the generator's draws follow the bytes' order on the line
  // and the reader's own sends between them, however the reads split them.
  if (line_.reads() != noise_looked_at_) {
    noise_looked_at_ = line_.reads();
    std::lock_guard lock(mutex_);
    const Faults& faults = readers_.front()->faults();
    incoming_noise_ = faults.noise_both_ways() && faults.noise_rate() > 0.0;
  }
  if (!incoming_noise_) return;
  std::lock_guard lock(mutex_);
  byte.value = readers_.front()->faults().apply_incoming_noise(byte.value);
}

void LinkServer::serve() {
  while (!stopping_) {
    flush_unrequested();
    flush();
    LineByte byte{};
    if (pending_) {
      byte = *pending_;
      pending_.reset();
    } else if (line_.read_byte(kNoTimeout, byte, true) != ReadOutcome::byte) {
      continue;
    } else {
      corrupt_incoming(byte);
    }
    if (byte.parity == LineParity::mark) {
      on_address(byte.value);
      continue;
    }
    // Point to point, the first station is the reader; on a bus the last
    // address byte chose it.
    if (byte.parity == LineParity::none)
      selected_ = readers_.empty() ? nullptr : readers_.front().get();
    if (byte.value == kStx && selected_ != nullptr) serve_exchange(*selected_);
  }
}

void LinkServer::on_address(std::uint8_t address) {
  selected_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (const auto& reader : readers_) {
      if (reader->address() == address) {
        selected_ = reader.get();
        break;
      }
    }
  }
  if (selected_ == nullptr) return;
  if (take_fault(*selected_, Fault::silent)) {
    selected_ = nullptr;
    return;
  }
  const bool wrong = take_fault(*selected_, Fault::wrong_address_echo);
  send_byte(*selected_, wrong ? static_cast<std::uint8_t>(address ^ kWrongEchoMask) : address);
}

std::optional<std::vector<std::uint8_t>> LinkServer::read_request() {
  std::vector<std::uint8_t> frame;
  LineByte first{};
  for (;;) {
    LineByte byte{};
    if (!next_byte(kRequestByteMs, byte)) {
      // A lone STX where the frame should begin: the host missed our DLE
      // (line noise) and has begun its next try.
      if (frame.size() == 1 && frame[0] == kStx) pending_ = first;
      return std::nullopt;
    }
    if (byte.parity == LineParity::mark) {
      pending_ = byte;
      return std::nullopt;
    }
    if (frame.empty()) first = byte;
    if (byte.value == kDle) {
      LineByte second{};
      if (!next_byte(kRequestByteMs, second)) return std::nullopt;
      if (second.value == kEtx) break;
      if (second.value != kDle) return std::vector<std::uint8_t>{};  // stuffing error
    }
    frame.push_back(byte.value);
    if (frame.size() > kMaxRequestFrame) return std::vector<std::uint8_t>{};
  }
  const bool well_formed = frame.size() >= 4 && frame[2] == frame.size() - 4 && xor_of(frame) == 0;
  if (!well_formed) return std::vector<std::uint8_t>{};
  return frame;
}

void LinkServer::drain_until_quiet() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kMaxDrainMs);
  LineByte byte{};
  while (Clock::now() < deadline && next_byte(kQuietMs, byte)) {
    if (byte.parity == LineParity::mark) {
      pending_ = byte;
      return;
    }
  }
}

void LinkServer::serve_exchange(Reader& reader) {
  if (take_fault(reader, Fault::silent)) return;
  send_byte(reader, kDle);
  const auto frame = read_request();
  if (!frame) return;
  if (frame->empty()) {
    // Refused: the host pauses and tries again after a purge; what is left
    // of its frame is not taken for a new STX.
    send_byte(reader, kNak);
    drain_until_quiet();
    return;
  }
  if (take_fault(reader, Fault::nak_request)) {
    send_byte(reader, kNak);
    return;
  }
  LastExchange& last = last_[&reader];
  const bool repeat = last.request == *frame;
  // The lost DLE is that of a new request; its repeat is accepted.
  if (repeat || !take_fault(reader, Fault::drop_request_dle)) send_byte(reader, kDle);

  const std::uint8_t sequence = (*frame)[0];
  const std::uint8_t command = (*frame)[1];
  const std::span<const std::uint8_t> payload(frame->data() + 3, (*frame)[2]);
  const std::uint8_t station = address_of(reader);
  if (repeat) {
    // A repeat: answered from what the first try did, not executed again.
    if (log_) {
      log(describe_request(station, command, payload) + " (repeated: the stored answer again)");
    }
    send_answer(reader, sequence, last.answer, last.skip_stx, 0);
    return;
  }
  if (log_) log(describe_request(station, command, payload));
  Answer answer;
  bool skip_stx = false;
  if (command == code::kWriteAll) {
    bool abandoned = false;
    answer = write_all(reader, skip_stx, abandoned);
    if (abandoned) {
      last = LastExchange{};
      log("write-all abandoned by the host");
      return;
    }
  } else {
    std::lock_guard lock(mutex_);
    answer = reader.handle(command, payload);
    skip_stx = command == code::kUpdate;  // the host sends DLE without waiting for STX
  }
  // A write-all is followed by its chunks, which a repeat would not carry
  // again, so it is never answered from the store; the raw image of a
  // read-all goes with the stored answer as it went with the first.
  if (command == code::kWriteAll) {
    last = LastExchange{};
  } else {
    last = LastExchange{*frame, answer, skip_stx};
  }
  if (log_) log(describe_answer(station, answer));
  // The host collects the answer to a beep only once the beep is over.
  int host_busy_ms = 0;
  if (command == code::kBeep && payload.size() == 2)
    host_busy_ms = (payload[0] | payload[1] << 8) * 10;
  send_answer(reader, sequence, answer, skip_stx, host_busy_ms);
}

Answer LinkServer::write_all(Reader& reader, bool& chunk_refused, bool& abandoned) {
  std::vector<std::uint8_t> image;
  bool complete = true;
  for (std::size_t chunk = 0; chunk < kChunks; ++chunk) {
    for (std::size_t i = 0; i < kChunkSize; ++i) {
      LineByte byte{};
      if (!next_byte(kChunkByteMs, byte)) {
        abandoned = true;
        return {};
      }
      image.push_back(byte.value);
    }
    if (take_fault(reader, Fault::refuse_write_chunk)) {
      // Anything but ETX stops the host's chunks; it then sends DLE at once.
      send_byte(reader, kNak);
      chunk_refused = true;
      complete = false;
      break;
    }
    send_byte(reader, kEtx);
  }
  std::lock_guard lock(mutex_);
  return reader.finish_write_all(image, complete);
}

std::optional<std::uint8_t> LinkServer::host_reply(int timeout_ms, std::size_t sent) {
  LineByte byte{};
  bool got = next_byte(timeout_ms, byte);
  // The host answers once the last of our bytes has reached it: on a slow
  // line that takes longer still. Its rate is asked for only when the usual
  // wait has run out; a host waiting for us does not change it meanwhile.
  if (!got && sent > 0) {
    const int line_ms = line_.time_on_line_ms(sent);
    if (line_ms > 0) got = next_byte(line_ms, byte);
  }
  if (!got) return std::nullopt;
  // A new exchange: the host's last DLE was purged before it reached us.
  if (byte.parity == LineParity::mark || byte.value == kStx) {
    pending_ = byte;
    return std::nullopt;
  }
  return byte.value;
}

void LinkServer::send_answer(Reader& reader, std::uint8_t sequence, const Answer& answer,
                             bool skip_stx, int host_busy_ms) {
  const std::vector<std::uint8_t> frame = answer_frame(sequence, answer);
  for (int attempt = 0; attempt < kMaxSends; ++attempt) {
    std::size_t sent = 0;
    if (attempt == 0 && !skip_stx && !answer.raw_block.empty()) {
      std::vector<std::uint8_t> opening{kStx};
      opening.insert(opening.end(), answer.raw_block.begin(), answer.raw_block.end());
      opening.push_back(kStx);
      send(reader, opening);
      sent = opening.size();
    } else if (attempt > 0 || !skip_stx) {
      send_byte(reader, kStx);
      sent = 1;
    }
    // On a slow line a card image alone takes longer than the usual wait.
    const auto go = host_reply(kHostDleMs + (attempt == 0 ? host_busy_ms : 0), sent);
    if (pending_ || (go && *go != kDle)) return;
    if (!go) continue;  // our STX was lost: send it again

    std::vector<std::uint8_t> line;
    if (take_fault(reader, Fault::stuffing_error)) {
      append_stuffed(line, std::span(frame).first(frame.size() - 1));
      line.insert(line.end(), {kDle, kStuffingErrorByte});
    } else {
      std::vector<std::uint8_t> sent = frame;
      if (take_fault(reader, Fault::wrong_check)) sent.back() ^= 0xFF;
      append_stuffed(line, sent);
      if (take_fault(reader, Fault::no_dle_etx)) {
        line.insert(line.end(), {kNotDleEtx, kNotDleEtx});
      } else {
        line.insert(line.end(), {kDle, kEtx});
      }
    }
    send(reader, line);
    const auto reply = host_reply(kHostReplyMs, line.size());
    if (!reply || *reply != kNak) return;  // accepted, or the host moved on
  }
}

void LinkServer::flush_unrequested() {
  for (const auto& reader : readers_) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t station = 0;
    {
      std::lock_guard lock(mutex_);
      if (!reader->has_unrequested()) continue;
      bytes = reader->take_unrequested();
      station = reader->address();
    }
    log("station " + std::to_string(station) + ": unrequested image of " +
        std::to_string(bytes.size()) + " bytes");
    send(*reader, bytes);
  }
}

}  // namespace tq::sim
