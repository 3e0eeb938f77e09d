/*
 * Simulates serial ports in memory on one shared virtual clock. Bytes from the reader's side wait
 * in a queue with their arrival times until read() takes them, and read() moves the clock to those
 * times or to its deadline instead of really waiting. Bytes the library writes are logged and
 * passed to on_host_byte, either at once or, when the port gathers writes, at the next hand-over.
 * The platform creates its ports up front and lends them out by name, while public flags make
 * single operations fail.
 */
#include "support/fake_platform.h"

#include <cerrno>

#include <algorithm>
#include <memory>

namespace tq::testing {

void FakePort::send_to_host(std::span<const std::uint8_t> bytes, std::uint32_t delay_ms) {
  // All bytes of one call share one arrival time. With the clock at 10, no delay and the last
  // queued byte due at 50, the new bytes are due at 50 too.
  std::uint32_t at = clock_.now() + delay_ms;
  // Bytes never overtake each other.
  if (!incoming_.empty()) at = std::max(at, incoming_.back().at_ms);
  for (std::uint8_t value : bytes) incoming_.push_back({at, value});
}

std::vector<std::uint8_t> FakePort::host_values() const {
  std::vector<std::uint8_t> values;
  for (const LineByte& byte : written_) values.push_back(byte.value);
  return values;
}

// Empties just the two byte logs; queued input, held writes and the recorded runs stay.
void FakePort::clear_log() {
  written_.clear();
  read_.clear();
}

void FakePort::set_buffer_sizes(std::size_t input, std::size_t output) {
  input_buffer = input;
  output_buffer = output;
}

bool FakePort::read_settings(LineSettings& out) {
  if (fail_read_settings || !open) return false;
  out = settings;
  return true;
}

// Held bytes go out first, because each byte is logged with the parity in force when it reaches
// the line. A failed hand-over does not stop the change.
bool FakePort::apply_settings(const LineSettings& value) {
  (void)send_pending();
  if (fail_apply_settings || !open) return false;
  settings = value;
  // The other settings still take effect here, and the result is false if the caller asked for any
  // parity but none.
  if (drops_stick_parity) {
    settings.parity = Parity::none;
    return value.parity == Parity::none;
  }
  applied.push_back(value);
  return true;
}

// Held bytes go out before the input is dropped, so a reply they trigger without delay is dropped
// too. At time 100, a byte due at 90 goes and one due at 120 stays.
void FakePort::purge() {
  (void)send_pending();
  ++purges;
  // Only what has already arrived is in the input buffer.
  while (!incoming_.empty() && incoming_.front().at_ms <= clock_.now()) incoming_.pop_front();
}

std::int32_t FakePort::read(std::span<std::uint8_t> dest) {
  // The answer this read waits for may depend on bytes still held, so they must reach the reader
  // first.
  if (send_pending() != 0) return -1;
  if (fail_reads || fail_reads_after == 0 || !open) return -1;
  const std::uint32_t start = clock_.now();
  // With 10 ms per byte and a constant of 50 ms, a read of 4 bytes may last 90 ms.
  const std::uint32_t total_deadline =
      start + timeouts.read_per_byte_ms * static_cast<std::uint32_t>(dest.size()) +
      timeouts.read_constant_ms;
  std::size_t got = 0;
  std::uint32_t last_byte = start;
  while (got < dest.size()) {
    std::uint32_t deadline = total_deadline;
    // The gap limit starts with the first byte and can only shorten the wait: a byte at 20 and an
    // interval of 15 move a deadline of 90 to 35.
    if (got > 0) deadline = std::min(deadline, last_byte + timeouts.read_interval_ms);
    // A byte due exactly at the deadline is still read. A later one stays queued, and the read
    // returns what it has, possibly 0 bytes.
    if (incoming_.empty() || incoming_.front().at_ms > deadline) {
      clock_.set(std::max(clock_.now(), deadline));
      break;
    }
    const Incoming next = incoming_.front();
    incoming_.pop_front();
    // The byte may have arrived before this read began, and the clock must not run backwards.
    clock_.set(std::max(clock_.now(), next.at_ms));
    dest[got++] = next.value;
    // A negative value means no limit. The count is tested on entry to read(), so reaching 0 lets
    // the current read finish and fails the next one.
    if (fail_reads_after > 0) --fail_reads_after;
    read_.push_back({clock_.now(), next.value, settings.parity});
    last_byte = clock_.now();
  }
  return static_cast<std::int32_t>(got);
}

std::int32_t FakePort::write(std::span<const std::uint8_t> src) {
  if (fail_writes || !open) return -1;
  // Acts out a write that times out: the whole write time-out passes, and nothing is logged or
  // held.
  if (writes_take_nothing) {
    clock_.advance(timeouts.write_per_byte_ms * static_cast<std::uint32_t>(src.size()) +
                   timeouts.write_constant_ms);
    return 0;
  }
  if (gathers_writes) {
    held_.insert(held_.end(), src.begin(), src.end());
  } else {
    put_on_line(src);
  }
  return static_cast<std::int32_t>(src.size());
}

void FakePort::put_on_line(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t value : bytes) {
    written_.push_back({clock_.now(), value, settings.parity});
    // The handler may queue a reply at once, before the rest of this run is on the line.
    if (on_host_byte) on_host_byte(value, settings.parity);
  }
}

std::int32_t FakePort::send_pending() {
  if (held_.empty()) return 0;
  // The run leaves held_ before anything else happens, so a failed hand-over loses it and a later
  // call does not send it again.
  const std::vector<std::uint8_t> run = std::move(held_);
  held_.clear();
  if (fail_hand_over) return -1;
  runs.push_back(run);
  put_on_line(run);
  return 0;
}

bool FakePort::close() {
  (void)send_pending();
  // The port ends up closed even when fail_close makes the result false; closing a closed port
  // also gives false.
  const bool was_open = open;
  open = false;
  return was_open && !fail_close;
}

FakePlatform::FakePlatform() {
  for (int i = 0; i < kFakePorts; ++i) ports_.push_back(std::make_unique<FakePort>(clock));
}

std::string FakePlatform::port_name(int port_number) {
  return "fake:" + std::to_string(port_number);
}

std::unique_ptr<SerialPort> FakePlatform::open_port(const std::string& name,
                                                    std::span<const SerialPort* const>,
                                                    OpenError& error) {
  int port_number = -1;
  // Names given by the test are looked up first, so they win over the "fake:<n>" form.
  if (const auto other = other_names.find(name); other != other_names.end()) {
    port_number = other->second;
  } else if (name.rfind("fake:", 0) == 0) {
    port_number = std::stoi(name.substr(5));
  }
  if (port_number < 0 || port_number >= kFakePorts) {
    error = OpenError::failed;
    errno = ENOENT;
    return nullptr;
  }
  // A scripted fault is reported before the in-use check and stays set for later attempts.
  error = open_error[static_cast<std::size_t>(port_number)];
  if (error != OpenError::none) return nullptr;
  FakePort& fake = port(port_number);
  if (fake.open) {
    error = OpenError::in_use;
    return nullptr;
  }
  fake.open = true;
  opened.push_back(port_number);
  return borrow_port(fake);
}

}  // namespace tq::testing
