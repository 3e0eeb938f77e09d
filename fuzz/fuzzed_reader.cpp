/*
 * Plays the reader's replies into the fake port and judges what the library's calls return and
 * write. While a FuzzedRun lives, the library's reads on port 0 reach FuzzedLine::read, which
 * queues the next reply once the port has run dry. The check functions trace a result, test its
 * range, then look at the buffer's fill pattern. A broken rule aborts the process, which the
 * fuzzer records as a crash.
 */
#include "fuzzed_reader.h"

#include <algorithm>
#include <cstring>

#include "link/device_table.h"
#include "link/link_state.h"
#include "link/session.h"
#include "tqreader.h"

namespace tq::fuzz {
namespace {

constexpr std::size_t kReplyHeader = 3;

// True when every one of the count characters is an upper-case hex digit.
bool upper_hex(const char* text, std::size_t count) {
  return std::all_of(text, text + count,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Stops the run as a finding of the call, with the broken rule in the report.
[[noreturn]] void finding(const char* call, const char* what) {
  std::fprintf(stderr, "fuzz finding: %s %s\n", call, what);
  std::abort();
}

}  // namespace

std::int32_t FuzzedLine::read(std::span<std::uint8_t> dest) {
  if (port_.pending_input() == 0 && replies_.size() >= kReplyHeader) {
    const std::uint32_t delay_ms = replies_[0] * kDelayUnitMs;
    // The size test above keeps this subtraction from wrapping. Header 02 05 00 with four bytes
    // behind it gives a delay of 16 ms and a length cut from 5 to 4.
    const std::size_t length =
        std::min<std::size_t>(replies_[1] | replies_[2] << 8, replies_.size() - kReplyHeader);
    port_.send_to_host(replies_.subspan(kReplyHeader, length), delay_ms);
    replies_ = replies_.subspan(kReplyHeader + length);
  }
  return port_.read(dest);
}

FuzzedRun::FuzzedRun(std::span<const std::uint8_t> replies)
    : platform_(std::make_unique<testing::FakePlatform>()), line_(platform_->port(0), replies) {
  reset_link_state();
  use_platform(platform_.get());
  // Marked open by hand because no opening call runs here, so no reply is spent on a handshake.
  platform_->port(0).open = true;
  store_port(0, &line_);
}

FuzzedRun::~FuzzedRun() {
  // The slot points at line_, a member, so it must be emptied before the members are destroyed.
  clear_port(0);
  use_platform(nullptr);
  reset_link_state();
}

ExactBuffer::ExactBuffer(std::size_t size) : bytes_(new std::uint8_t[size]), size_(size) {
  std::fill_n(bytes_.get(), size_, kPattern);
}

// A stray write of the pattern's own value, 0xA5, goes unnoticed.
bool ExactBuffer::untouched() const {
  return std::all_of(bytes_.get(), bytes_.get() + size_,
                     [](std::uint8_t b) { return b == kPattern; });
}

std::int16_t traced(const char* call, std::int16_t result) {
  static const bool trace = std::getenv("TQ_FUZZ_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "%s: %d\n", call, result);
  return result;
}

bool link_result(std::int16_t result) {
  if (result >= 0) return result <= 255;
  return result == TQ_ERR_LINK || result == TQ_ERR_TIMEOUT || result == TQ_ERR_READ ||
         result == TQ_ERR_WRITE;
}

std::int16_t link_call(const char* call, std::int16_t result) {
  if (!link_result(traced(call, result)))
    finding(call, "returned a code outside the link's results");
  return result;
}

void require_untouched_on_failure(const char* call, std::int16_t result, const ExactBuffer& out) {
  if (link_call(call, result) != TQ_OK && !out.untouched())
    finding(call, "wrote its destination and failed");
}

void require_hex_text(const char* call, std::int16_t result, const ExactBuffer& text) {
  // Needs a buffer of at least one byte, or this wraps; 33 bytes mean 32 digits and the NUL at
  // index 32.
  const std::size_t digits = text.size() - 1;
  if (link_call(call, result) != TQ_OK) {
    if (!text.untouched()) finding(call, "wrote its text and failed");
  } else if (!upper_hex(text.text(), digits) || text.text()[digits] != '\0') {
    finding(call, "wrote bad text");
  }
}

}  // namespace tq::fuzz
