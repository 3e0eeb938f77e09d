// The network port's line control: the Telnet options agreed at opening,
// and the COM-PORT-OPTION commands for line settings, each confirmed by the
// server before it counts.
#include "link/backends/net/net_error.h"
#include "link/backends/net/net_serial_port.h"

namespace tq::net {

using rfc2217::kSetBaudrate;
using rfc2217::kSetControl;
using rfc2217::kSetDatasize;
using rfc2217::kSetParity;
using rfc2217::kSetStopsize;

// The server may send binary data and suppress go-ahead; this client may
// send binary data and drive the COM port. Everything else, echo above all,
// is refused: an echoing server would send each byte of the link back.
NetSerialPort::NetSerialPort()
    : options_({telnet::kOptionBinary, telnet::kOptionSuppressGoAhead},
               {telnet::kOptionBinary, telnet::kOptionSuppressGoAhead, telnet::kOptionComPort}) {}

bool NetSerialPort::attach(NetStream& stream, LineControl control) {
  stream_ = &stream;
  control_ = control;
  input_.clear();
  outbox_.clear();
  (void)take_run();
  lost_error_ = 0;
  decoder_.reset();
  options_.reset();
  awaited_.fill(0);
  answer_.fill(0);
  settings_ = {};
  settings_confirmed_ = false;
  parity_unconfirmed_ = false;
  owe_acknowledgement_ = false;
  accept_data_ = true;
  if (control == LineControl::raw) return true;

  accept_data_ = false;
  const std::uint64_t deadline = stream.now_ms() + kServerAnswerTimeoutMs;
  if (!negotiate(deadline) || !read_server_settings(stream.now_ms() + kServerAnswerTimeoutMs)) {
    const int reason = last_error();
    stream.close();
    stream_ = nullptr;
    set_last_error(reason);
    return false;
  }
  input_.clear();
  accept_data_ = true;
  return true;
}

bool NetSerialPort::negotiate(std::uint64_t deadline) {
  // Binary both ways, so that 0x0D and 0xFF cross untouched, and the COM
  // port option, without which no line setting could be made.
  queue(options_.offer(telnet::kOptionBinary));
  queue(options_.ask_server(telnet::kOptionBinary));
  queue(options_.offer(telnet::kOptionComPort));
  if (!flush(deadline)) {
    if (lost_error_ == 0) set_failure(Failure::timed_out);
    return false;
  }
  for (;;) {
    if (options_.refused(telnet::kOptionBinary) || options_.refused(telnet::kOptionComPort)) {
      set_failure(Failure::option_refused);
      return false;
    }
    if (options_.client_on(telnet::kOptionBinary) && options_.server_on(telnet::kOptionBinary) &&
        options_.client_on(telnet::kOptionComPort)) {
      return true;
    }
    const Ready ready = pump_until(deadline);
    if (ready == Ready::failed) return false;
    if (ready == Ready::timeout) {
      set_failure(Failure::timed_out);
      return false;
    }
  }
}

bool NetSerialPort::read_server_settings(std::uint64_t deadline) {
  // Value 0 asks for the setting in force. The answers also prove that the
  // server serves the port: one that refuses a second user closes here.
  queue_baudrate(rfc2217::kRequestCurrent, true);
  queue_command(kSetParity, rfc2217::kRequestCurrent, true);
  if (!flush(deadline) || !await_answers(deadline)) return false;
  settings_.baud = static_cast<std::int32_t>(answer_[kSetBaudrate]);
  // Odd and even parity have no place in LineSettings; the opening sets
  // the parity it needs anyway.
  settings_.parity = rfc2217::parity_of(answer_[kSetParity]).value_or(Parity::none);
  return true;
}

void NetSerialPort::queue_command(std::uint8_t command, std::uint8_t value, bool awaited) {
  std::array<std::uint8_t, rfc2217::kMaxCommandBytes> bytes{};
  queue({bytes.data(), rfc2217::build(command, value, bytes)});
  if (awaited) expect_answer(command);
}

void NetSerialPort::queue_baudrate(std::uint32_t baud, bool awaited) {
  std::array<std::uint8_t, rfc2217::kMaxCommandBytes> bytes{};
  queue({bytes.data(), rfc2217::build_baudrate(baud, bytes)});
  if (awaited) expect_answer(kSetBaudrate);
}

void NetSerialPort::expect_answer(std::uint8_t command) {
  // Saturates: a server that never answers must not wrap the count to 0.
  if (awaited_[command] < 0xFF) ++awaited_[command];
}

bool NetSerialPort::await_answers(std::uint64_t deadline) {
  const auto waiting = [this] {
    for (std::uint8_t command : {kSetBaudrate, kSetDatasize, kSetParity, kSetStopsize}) {
      if (awaited_[command] > 0) return true;
    }
    return false;
  };
  while (waiting()) {
    const Ready ready = pump_until(deadline);
    if (ready == Ready::failed) return false;
    if (ready == Ready::timeout) {
      // The answers stay awaited: a server answers in order, so when they
      // come late, the next wait takes them and then the one it wants.
      set_failure(Failure::timed_out);
      return false;
    }
  }
  return true;
}

bool NetSerialPort::read_settings(LineSettings& settings) {
  if (lost()) return false;
  settings = settings_;
  return true;
}

bool NetSerialPort::apply_settings(const LineSettings& settings) {
  if (lost()) return false;
  if (control_ == LineControl::raw) {
    if (settings.parity != Parity::none) {
      set_failure(Failure::no_line_control);  // a raw stream has no ninth bit to set
      return false;
    }
    settings_ = settings;
    return true;
  }

  // A switch still unconfirmed is checked first: its answer has come with
  // what the reader sent since, or comes before anything sent after it.
  if (!confirm_settings()) return false;
  const bool everything = !settings_confirmed_;
  const bool baud = everything || settings.baud != settings_.baud;
  const bool parity = everything || settings.parity != settings_.parity;
  if (!baud && !parity) return true;  // confirmed before, nothing changes
  if (!baud) {
    // Parity alone (the RS-485 address step, twice a request): the server
    // applies it before the data queued behind it, so it goes out with the
    // next write run, unawaited.
    queue_command(kSetParity, rfc2217::parity_code(settings.parity), true);
    settings_.parity = settings.parity;
    parity_unconfirmed_ = true;
    return true;
  }

  const std::uint64_t deadline = stream_->now_ms() + kServerAnswerTimeoutMs;
  if (!flush(deadline)) return false;

  if (baud) queue_baudrate(static_cast<std::uint32_t>(settings.baud), true);
  if (everything) queue_command(kSetDatasize, rfc2217::kDatasize8, true);
  if (parity) queue_command(kSetParity, rfc2217::parity_code(settings.parity), true);
  if (everything) {
    queue_command(kSetStopsize, rfc2217::kStopsize1, true);
    // Not awaited: a server whose device has no DTR line (a pseudo-terminal
    // behind ser2net) leaves these unanswered.
    queue_command(kSetControl, rfc2217::kControlNoFlowControl, false);
    queue_command(kSetControl, rfc2217::kControlDtrOff, false);
  }
  settings_confirmed_ = false;
  if (!flush(deadline) || !await_answers(deadline)) return false;

  // Each value counts only as the server confirms it: a server that cannot
  // set mark parity answers with the parity it kept.
  const bool confirmed =
      (!baud || answer_[kSetBaudrate] == static_cast<std::uint32_t>(settings.baud)) &&
      (!parity || answer_[kSetParity] == rfc2217::parity_code(settings.parity)) &&
      (!everything || (answer_[kSetDatasize] == rfc2217::kDatasize8 &&
                       answer_[kSetStopsize] == rfc2217::kStopsize1));
  if (!confirmed) {
    set_failure(Failure::setting_refused);
    return false;
  }
  settings_ = settings;
  settings_confirmed_ = true;
  return true;
}

bool NetSerialPort::confirm_settings() {
  if (lost()) return false;
  if (!parity_unconfirmed_) return true;
  parity_unconfirmed_ = false;
  // Until this is known, nothing counts as confirmed: the next change sends
  // everything again.
  settings_confirmed_ = false;
  const std::uint64_t deadline = stream_->now_ms() + kServerAnswerTimeoutMs;
  if (!flush(deadline) || !await_answers(deadline)) return false;
  // A server that cannot set mark or space parity answers with the parity
  // it kept.
  if (answer_[kSetParity] != rfc2217::parity_code(settings_.parity)) {
    set_failure(Failure::setting_refused);
    return false;
  }
  settings_confirmed_ = true;
  return true;
}

void NetSerialPort::on_data(std::uint8_t byte) {
  // Until the server confirms a purge, what it sends was on its way before.
  stop_waiting_for_purge_if_late();
  if (!accept_data_ || awaited_[rfc2217::kPurgeData] > 0) return;
  // A full buffer drops what comes, as a UART's driver does on overrun.
  input_.push(byte);
}

void NetSerialPort::on_negotiation(std::uint8_t verb, std::uint8_t option) {
  queue(options_.receive(verb, option));
}

void NetSerialPort::on_subnegotiation(std::span<const std::uint8_t> body) {
  const std::optional<rfc2217::Answer> answer = rfc2217::parse_answer(body);
  if (!answer) return;
  if (awaited_[answer->command] > 0) --awaited_[answer->command];
  answer_[answer->command] = answer->value;
}

}  // namespace tq::net
