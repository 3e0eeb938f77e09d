// The reader's side of the link, played with bytes the fuzzer chooses. The
// fuzzer's input is a list of replies; each time the library waits for a
// byte and nothing is on its way, the next reply is sent:
//
//   reply := delay (1 byte, times 8 ms) | length (2 bytes, low first) | bytes
//
// (a length past the end of the input takes what is left). The bytes go
// through the fake port of the unit tests and its virtual clock, so the
// link's time-outs, pauses and retries cost no real time.
//
// Each run starts from the state at load: FuzzedRun resets the process-wide
// link state, installs a fresh fake platform, and puts the fuzzed line in the
// slot of port 0 (device handle 80) until it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "link/serial_port.h"
#include "support/fake_platform.h"

namespace tq::fuzz {

inline constexpr std::int32_t kDevice = 80;
inline constexpr std::uint32_t kDelayUnitMs = 8;

// Hands the fuzzer's replies to the fake port whenever the library reads and
// nothing is left to come; everything else is the fake port's.
class FuzzedLine final : public SerialPort {
 public:
  FuzzedLine(testing::FakePort& port, std::span<const std::uint8_t> replies)
      : port_(port), replies_(replies) {}

  void set_buffer_sizes(std::size_t input, std::size_t output) override {
    port_.set_buffer_sizes(input, output);
  }
  void set_timeouts(const PortTimeouts& timeouts) override { port_.set_timeouts(timeouts); }
  bool read_settings(LineSettings& settings) override { return port_.read_settings(settings); }
  bool apply_settings(const LineSettings& settings) override {
    return port_.apply_settings(settings);
  }
  void purge() override { port_.purge(); }
  std::int32_t read(std::span<std::uint8_t> dest) override;
  std::int32_t write(std::span<const std::uint8_t> src) override { return port_.write(src); }
  bool close() override { return port_.close(); }

  // The input not yet sent.
  std::span<const std::uint8_t> unused() const { return replies_; }

 private:
  testing::FakePort& port_;
  std::span<const std::uint8_t> replies_;
};

class FuzzedRun {
 public:
  explicit FuzzedRun(std::span<const std::uint8_t> replies);
  ~FuzzedRun();
  FuzzedRun(const FuzzedRun&) = delete;
  FuzzedRun& operator=(const FuzzedRun&) = delete;

  FuzzedLine& line() { return line_; }

 private:
  std::unique_ptr<testing::FakePlatform> platform_;
  FuzzedLine line_;
};

// A caller's buffer of exactly `size` bytes on the heap, so that a write one
// byte past it is caught, filled with a pattern so that a write where none is
// allowed shows.
class ExactBuffer {
 public:
  static constexpr std::uint8_t kPattern = 0xA5;

  explicit ExactBuffer(std::size_t size);
  std::uint8_t* data() { return bytes_.get(); }
  char* text() { return reinterpret_cast<char*>(bytes_.get()); }
  const char* text() const { return reinterpret_cast<const char*>(bytes_.get()); }
  std::size_t size() const { return size_; }
  bool untouched() const;

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// Stops the run as a finding, with the broken rule in the report.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) finding(what);
}

// Prints the call's result when TQ_FUZZ_TRACE is set, to follow an input
// (a seed, a reproducer) through a target; returns the result.
std::int16_t traced(const char* call, std::int16_t result);

// What a single exchange on an RS-232 link may return: success, the reader's
// status byte, or a failure of the link.
bool link_result(std::int16_t result);

// Traces the call's result and requires it to be a link result; returns it.
std::int16_t link_call(const char* call, std::int16_t result);

// A call that fills `out` in one exchange: a link result, and `out` untouched
// unless the call succeeded.
void require_untouched_on_failure(const char* call, std::int16_t result, const ExactBuffer& out);

// A call that writes upper-case hex digits and a NUL into exactly the room of
// `text`: a link result, and that text on success, else `text` untouched.
void require_hex_text(const char* call, std::int16_t result, const ExactBuffer& text);

}  // namespace tq::fuzz
