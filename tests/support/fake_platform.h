// A fake serial port and a virtual millisecond clock. Time passes only when
// the library sleeps or waits on the port, by exactly the port's time-outs, so
// every retry, pause and time-out can be checked to the millisecond at once.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <span>
#include <vector>

#include "link/device_table.h"
#include "link/serial_port.h"

namespace tq::testing {

class VirtualClock {
 public:
  std::uint32_t now() const { return now_; }
  void advance(std::uint32_t ms) { now_ += ms; }
  void set(std::uint32_t ms) { now_ = ms; }

 private:
  std::uint32_t now_ = 0;
};

// One byte on the line, as the library wrote it or as the reader sent it.
struct LineByte {
  std::uint32_t at_ms;
  std::uint8_t value;
  Parity parity;  // the port's parity when the byte went out
};

class FakePort final : public SerialPort {
 public:
  explicit FakePort(VirtualClock& clock) : clock_(clock) {}

  // --- The reader's side -------------------------------------------------
  // Called for every byte the library writes, with the parity in force.
  std::function<void(std::uint8_t, Parity)> on_host_byte;
  // Bytes the reader sends; each can be read from delay_ms after now.
  void send_to_host(std::span<const std::uint8_t> bytes, std::uint32_t delay_ms = 0);
  // Every byte the library wrote, and every byte it read, in order.
  const std::vector<LineByte>& host_bytes() const { return written_; }
  std::vector<std::uint8_t> host_values() const;
  const std::vector<LineByte>& read_bytes() const { return read_; }
  void clear_log();
  std::size_t pending_input() const { return incoming_.size(); }

  // --- Faults ---------------------------------------------------------------
  bool fail_reads = false;
  int fail_reads_after = -1;  // reads fail once this many more bytes were read
  bool fail_writes = false;
  bool writes_take_nothing = false;
  bool fail_read_settings = false;
  bool fail_apply_settings = false;
  bool drops_stick_parity = false;  // applies none instead of mark or space
  bool fail_close = false;
  // As a port that gathers a write run: written bytes are held, and reach
  // the line (the log, the reader) at send_pending(), or before a read, a
  // purge, a change of settings or a close. Each hand-over is kept in runs.
  bool gathers_writes = false;
  bool fail_hand_over = false;  // send_pending() fails, the run is lost
  std::vector<std::vector<std::uint8_t>> runs;
  std::size_t held() const { return held_.size(); }
  int system_code = 0;  // what system_error() gives after a failure

  // --- What the library did -------------------------------------------------
  bool open = false;
  int purges = 0;
  PortTimeouts timeouts{700, 700, 700, 700, 700};
  std::size_t input_buffer = 0;
  std::size_t output_buffer = 0;
  LineSettings settings{};
  std::vector<LineSettings> applied;  // every successful apply_settings

  void set_buffer_sizes(std::size_t input, std::size_t output) override;
  void set_timeouts(const PortTimeouts& value) override { timeouts = value; }
  bool read_settings(LineSettings& out) override;
  bool apply_settings(const LineSettings& value) override;
  void purge() override;
  std::int32_t read(std::span<std::uint8_t> dest) override;
  std::int32_t write(std::span<const std::uint8_t> src) override;
  std::int32_t send_pending() override;
  bool close() override;
  int system_error() const override { return system_code; }

 private:
  struct Incoming {
    std::uint32_t at_ms;
    std::uint8_t value;
  };
  // Puts bytes on the line as written now.
  void put_on_line(std::span<const std::uint8_t> bytes);

  VirtualClock& clock_;
  std::vector<std::uint8_t> held_;
  std::deque<Incoming> incoming_;
  std::vector<LineByte> written_;
  std::vector<LineByte> read_;
};

// Fake ports behind the platform interface, and the virtual clock: twenty
// for the port numbers and a few more, for readers opened by name only.
// Port n is named "fake:<n>"; a test may give a port other names.
inline constexpr int kFakePorts = kPortCount + 4;

class FakePlatform final : public Platform {
 public:
  FakePlatform();

  VirtualClock clock;
  FakePort& port(int port_number) { return *ports_[static_cast<std::size_t>(port_number)]; }

  // Opening faults, by port number.
  std::array<OpenError, kFakePorts> open_error{};
  std::vector<int> opened;  // port numbers, in the order the library opened them
  std::map<std::string, int> other_names;  // more names for fake ports

  std::string port_name(int port_number) override;
  std::unique_ptr<SerialPort> open_port(const std::string& name,
                                        std::span<const SerialPort* const> open,
                                        OpenError& error) override;
  std::uint32_t now_ms() override { return clock.now(); }
  void sleep_ms(std::uint32_t ms) override {
    // A system sleep may end early (a signal); this one ends after at most
    // sleep_cap_ms.
    ms = std::min(ms, sleep_cap_ms);
    clock.advance(ms);
    slept_ms += ms;
    ++sleeps;
  }
  std::uint64_t slept_ms = 0;
  int sleeps = 0;
  std::uint32_t sleep_cap_ms = UINT32_MAX;

 private:
  std::vector<std::unique_ptr<FakePort>> ports_;
};

}  // namespace tq::testing
