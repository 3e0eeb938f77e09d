// The reader's side of the frame link on the pty master: answers STX with
// DLE, takes the stuffed request and checks it, accepts it with DLE (or
// refuses it with NAK), sends the answer frame after its own STX once the
// host answered DLE, and sends it again on NAK. On an RS-485 bus the station
// named by an address byte under mark parity echoes it and answers; the
// others stay silent. The bulk transfers (0x96, 0x97, 0xFE) and the
// automatic mode's unrequested output step outside the frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "line/pty_line.h"
#include "reader/reader.h"

namespace tq::sim {

using LogSink = std::function<void(const std::string& line)>;

class LinkServer {
 public:
  LinkServer(std::vector<std::unique_ptr<Reader>>& readers, std::mutex& mutex, LogSink log);

  bool open(std::string& error) { return line_.open(error); }
  const std::string& path() const { return line_.slave_path(); }

  // Serves until stop() is called.
  void serve();
  void stop();
  void wake() { line_.wake(); }
  std::uint64_t line_wakeups() const { return line_.wakeups(); }

 private:
  // The next byte: a byte put back by the exchange before, or one from the
  // line within timeout_ms. False on a time-out or when stopping.
  bool next_byte(int timeout_ms, LineByte& byte);
  void on_address(std::uint8_t address);
  void serve_exchange(Reader& reader);
  // The unstuffed request frame; nothing when the host abandoned it, an
  // empty frame when it was malformed.
  std::optional<std::vector<std::uint8_t>> read_request();
  Answer write_all(Reader& reader, bool& chunk_refused, bool& abandoned);
  // host_busy_ms: how much longer than usual the host may take to fetch it.
  void send_answer(Reader& reader, std::uint8_t sequence, const Answer& answer, bool skip_stx,
                   int host_busy_ms);
  // Waits for the host's reply byte, timeout_ms and as long again as the
  // `sent` bytes before it take on the line; a new STX or address byte is
  // kept for the next exchange and ends this one.
  std::optional<std::uint8_t> host_reply(int timeout_ms, std::size_t sent);
  // Queues bytes for the host, as the line's noise leaves them. What is
  // queued goes out in one write before the reader next reads or waits: the
  // bytes of one step (the DLE that accepts a request and the STX of its
  // answer) leave together, in their order.
  void send(Reader& reader, std::span<const std::uint8_t> bytes);
  void flush();
  void send_byte(Reader& reader, std::uint8_t byte) { send(reader, std::span(&byte, 1)); }
  bool take_fault(Reader& reader, Fault fault);
  std::uint8_t address_of(Reader& reader);
  void drain_until_quiet();
  void flush_unrequested();
  void log(const std::string& line);
  // The line's noise on a byte from the host (see Faults::set_noise).
  void corrupt_incoming(LineByte& byte);

  // The last request a station executed, byte for byte with its sequence
  // byte, and the answer it gave: the host sends every try of one call with
  // the same sequence byte, so a request equal to it is a repeat whose
  // answer was lost (or whose accepting DLE was), not a new one.
  struct LastExchange {
    std::vector<std::uint8_t> request;
    Answer answer;
    bool skip_stx = false;
  };

  std::vector<std::unique_ptr<Reader>>& readers_;
  std::mutex& mutex_;
  LogSink log_;
  PtyLine line_;
  std::atomic<bool> stopping_{false};
  std::optional<LineByte> pending_;
  Reader* selected_ = nullptr;
  std::map<const Reader*, LastExchange> last_;
  // Sent bytes not yet written.
  std::vector<std::uint8_t> out_;
  // Whether the noise reaches the host's bytes, as looked at for read
  // number noise_looked_at_ of the line.
  std::uint64_t noise_looked_at_ = 0;
  bool incoming_noise_ = false;
};

}  // namespace tq::sim
