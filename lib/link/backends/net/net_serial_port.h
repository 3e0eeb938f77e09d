// A serial port reached over TCP: a raw byte stream (socket://) or Telnet
// with the COM-PORT-OPTION of RFC 2217 (rfc2217://), which carries baud
// rate, parity, control lines and purges in band. The time-outs keep their
// Windows meaning and are measured on this side with the stream's clock; a
// connection that is lost fails every read and write from then on.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/backends/gathering_port.h"
#include "link/backends/net/byte_queue.h"
#include "link/backends/net/net_stream.h"
#include "link/backends/net/net_url.h"
#include "link/backends/net/telnet/com_port_option.h"
#include "link/backends/net/telnet/telnet_codec.h"
#include "link/backends/net/telnet/telnet_options.h"

namespace tq::net {

// How long the server may take to answer the opening negotiation, or a
// command whose answer is awaited. Longer than the link's one-byte read
// deadline, so a server is never given less time than the reader behind it.
inline constexpr std::uint32_t kServerAnswerTimeoutMs = 1000;

// Data received and not yet read, as a UART's driver holds it.
inline constexpr std::size_t kInputBufferSize = 4096;
// Bytes waiting to go out, on the wire as they will be sent: commands and
// replies, and behind them the write run as it is handed over (each 0xFF
// doubled). Room for the longest run were every byte of it 0xFF.
inline constexpr std::size_t kOutboxSize = 2 * GatheringPort::kRunSize;

class NetSerialPort final : public GatheringPort, private telnet::DecoderListener {
 public:
  NetSerialPort();

  // Takes over a connected stream. Over RFC 2217 the options are agreed
  // and the server's line settings read first; false, with the stream
  // closed and the reason as the last error (net_error.h), when the server
  // does not take them: Failure::option_refused when it refuses an option,
  // Failure::timed_out when it does not answer, the socket's error when the
  // connection fails.
  bool attach(NetStream& stream, LineControl control);
  bool is_open() const { return stream_ != nullptr; }

  // The socket sizes its own buffers: a hint there is nothing to apply to.
  void set_buffer_sizes(std::size_t, std::size_t) override {}
  void set_timeouts(const PortTimeouts& timeouts) override { timeouts_ = timeouts; }
  // The settings in force: the server's at opening, then the last applied.
  bool read_settings(LineSettings& settings) override;
  // RFC 2217: true when the server confirms every value sent; a switch of
  // parity alone (the RS-485 address step) is sent with the next write run
  // and checked by confirm_settings() or the next change, since the server
  // applies it before the data that follows. Raw: the baud rate is taken
  // without effect; mark and space parity are refused, since nothing can put
  // them on the line.
  bool apply_settings(const LineSettings& settings) override;
  // RFC 2217: PURGE-DATA both ways, sent with the next write run, and what
  // comes before the server's answer is dropped (for up to
  // kServerAnswerTimeoutMs). Raw: drops what has arrived.
  void purge() override;
  // Waits for what it needs; what has come and is not asked for stays for
  // the next read.
  std::int32_t read(std::span<std::uint8_t> dest) override;
  // Gathers the bytes, to go out with the rest of the run in one segment.
  std::int32_t write(std::span<const std::uint8_t> src) override;
  // The run goes out with the commands queued before it. The wire bytes
  // that did not go within the write time-outs stay queued (dropping part
  // of a command would break the stream) and lead the next send; a count
  // above 0 says how many.
  std::int32_t send_pending() override;
  // RFC 2217: a switch of parity alone is sent without waiting (see
  // apply_settings); this waits for its answer and checks it.
  bool confirm_settings() override;
  bool close() override;

 private:
  static constexpr std::size_t kCommandSlots = rfc2217::kLastCommand + 1;

  void on_data(std::uint8_t byte) override;
  void on_negotiation(std::uint8_t verb, std::uint8_t option) override;
  void on_subnegotiation(std::span<const std::uint8_t> body) override;

  bool negotiate(std::uint64_t deadline);
  bool read_server_settings(std::uint64_t deadline);

  // Queues bytes of the protocol behind the data written before them.
  void queue(std::span<const std::uint8_t> bytes);
  void queue(const telnet::Reply& reply) { queue({reply.bytes.data(), reply.size}); }
  void queue_command(std::uint8_t command, std::uint8_t value, bool awaited);
  void queue_baudrate(std::uint32_t baud, bool awaited);
  void expect_answer(std::uint8_t command);
  // Sends the queued bytes, the run gathered so far with them; false on a
  // time-out or a lost connection.
  bool flush(std::uint64_t deadline);
  // Sends bytes until the deadline: how many went; a lost connection is
  // recorded.
  std::size_t send_until(std::span<const std::uint8_t> wire, std::uint64_t deadline);
  // Receives what is there now and decodes it: the bytes received, or -1
  // when the connection is lost.
  std::int32_t pump();
  // Waits for input and pumps it, until the deadline: ready, timeout or failed.
  Ready pump_until(std::uint64_t deadline);
  // Until every awaited answer came: false on a time-out or a lost connection.
  bool await_answers(std::uint64_t deadline);
  // Queues as many of the data bytes as the outbox holds, escaped: the count.
  std::size_t gather(std::span<const std::uint8_t> src);
  // Moves the run gathered so far into the outbox, behind what waits there.
  void queue_run();
  // The run and whatever else is queued, within the write time-outs of all
  // of it.
  std::int32_t write_direct(std::span<const std::uint8_t> run) override;
  void keep_timed_out() override;
  bool holds_output() const override { return !outbox_.empty(); }
  void stop_waiting_for_purge_if_late();

  // The connection failed: keeps the last error as the reason for every
  // later call.
  void lose();
  // True (with the reason as the last error) once the connection is lost.
  bool lost() const;

  NetStream* stream_ = nullptr;
  LineControl control_ = LineControl::raw;
  PortTimeouts timeouts_{700, 700, 700, 700, 700};
  ByteQueue<kInputBufferSize> input_;
  ByteQueue<kOutboxSize> outbox_;
  int lost_error_ = 0;  // the system's code; 0 while connected
  // Data before the opening is done (a server's banner) is not the reader's.
  bool accept_data_ = true;

  telnet::Decoder decoder_;
  telnet::OptionTable options_;
  // Answers still awaited, and the last value answered, per command code.
  std::array<std::uint8_t, kCommandSlots> awaited_{};
  std::array<std::uint32_t, kCommandSlots> answer_{};
  std::uint64_t purge_sent_ms_ = 0;

  LineSettings settings_;
  bool settings_confirmed_ = false;
  // A switch of parity sent and not yet confirmed: settings_ holds it.
  bool parity_unconfirmed_ = false;
  // Bytes came that no data of ours has acknowledged yet.
  bool owe_acknowledgement_ = false;
};

}  // namespace tq::net
