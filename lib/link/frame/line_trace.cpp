#include "link/frame/line_trace.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "link/commands.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tq {
namespace {

std::atomic<bool> trace_switch{false};

// Lines show the time since the first one of the process.
struct TraceEpoch {
  std::mutex mutex;
  bool started = false;
  std::uint32_t ms = 0;
};
TraceEpoch& trace_epoch() {
  static TraceEpoch epoch;
  return epoch;
}

constexpr std::size_t kKeyLength = 6;
constexpr std::size_t kBlockLength = 16;
// In a sector trailer key A is bytes 0 to 5 and key B bytes 10 to 15.
constexpr std::size_t kKeyBInTrailer = 10;

bool is_trailer_block(std::uint8_t block) {
  return block < 128 ? block % 4 == 3 : block % 16 == 15;
}

// Which bytes of a request's payload, or of its answer's data, are key
// bytes, as a set of offsets given by the start of up to two 6-byte keys.
struct KeyBytes {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t first = kNone;
  std::size_t second = kNone;

  static KeyBytes trailer_at(std::size_t offset) { return {offset, offset + kKeyBInTrailer}; }
  bool covers(std::size_t at) const {
    const auto inside = [at](std::size_t start) {
      return start != kNone && at >= start && at < start + kKeyLength;
    };
    return inside(first) || inside(second);
  }
};

// A unit of four blocks ends with its sector's trailer (units are sectors
// of four blocks on the cards that have them).
constexpr std::size_t kTrailerInUnit = 3 * kBlockLength;

KeyBytes keys_in_request(std::uint8_t command, std::span<const std::uint8_t> payload) {
  const auto trailer_write = [&](std::size_t block_at, std::size_t data_at) {
    if (block_at < payload.size() && is_trailer_block(payload[block_at])) {
      return KeyBytes::trailer_at(data_at);
    }
    return KeyBytes{};
  };
  switch (command) {
    case cmd::kLoadKey:
      return {10, KeyBytes::kNone};
    case cmd::kWrite:
      return trailer_write(0, 1);
    case cmd::kCheckWrite:
      return trailer_write(5, 6);
    case cmd::kHlWrite:
      return trailer_write(1, 6);
    case cmd::kWriteUnit:
      return KeyBytes::trailer_at(1 + kTrailerInUnit);
    default:
      return {};
  }
}

// The answer to a read of a trailer can hold a readable key B.
KeyBytes keys_in_answer(std::uint8_t command, std::span<const std::uint8_t> payload) {
  switch (command) {
    case cmd::kRead:
      return !payload.empty() && is_trailer_block(payload[0]) ? KeyBytes::trailer_at(0)
                                                              : KeyBytes{};
    case cmd::kHlRead:
      return payload.size() > 1 && is_trailer_block(payload[1]) ? KeyBytes::trailer_at(0)
                                                                : KeyBytes{};
    case cmd::kReadUnit:
      return KeyBytes::trailer_at(kTrailerInUnit);
    default:
      return {};
  }
}

void append_bytes(std::string& line, std::span<const std::uint8_t> bytes, const KeyBytes& keys) {
  if (bytes.empty()) return;
  line += ':';
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    char pair[4];
    std::snprintf(pair, sizeof pair, " %02X", bytes[at]);
    line += keys.covers(at) ? " **" : pair;
  }
}

std::string line_start(Session& session, const char* mark) {
  const std::uint32_t now = platform().now_ms();
  TraceEpoch& epoch = trace_epoch();
  std::uint32_t since = 0;
  {
    std::lock_guard hold(epoch.mutex);
    if (!epoch.started) {
      epoch.started = true;
      epoch.ms = now;
    }
    since = now - epoch.ms;
  }
  char head[64];
  std::snprintf(head, sizeof head, "tq %4u.%03u dev %d %s ", since / 1000, since % 1000,
                static_cast<int>(session.dev()), mark);
  return head;
}

// Writes the line. The system's last error is kept as it was, so a trace
// never hides the reason an opening failed.
void emit(std::string line) {
  const int saved_errno = errno;
#ifdef _WIN32
  const DWORD saved_error = GetLastError();
#endif
  line += '\n';
  std::fputs(line.c_str(), stderr);
#ifdef _WIN32
  SetLastError(saved_error);
#endif
  errno = saved_errno;
}

}  // namespace

void update_trace_setting() {
  const char* value = std::getenv("TQ_TRACE");
  set_trace(value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0);
}

bool trace_on() {
  return trace_switch.load(std::memory_order_relaxed);
}

void set_trace(bool on) {
  trace_switch.store(on, std::memory_order_relaxed);
}

void reset_trace() {
  set_trace(false);
  TraceEpoch& epoch = trace_epoch();
  std::lock_guard hold(epoch.mutex);
  epoch.started = false;
  epoch.ms = 0;
}

namespace trace_detail {

void request(Session& session, std::uint8_t sequence, std::uint8_t command,
             std::span<const std::uint8_t> payload, int attempt) {
  std::string line = line_start(session, "->");
  char text[64];
  std::snprintf(text, sizeof text, "seq %02X cmd %02X %s", sequence, command,
                cmd::command_name(command));
  line += text;
  if (attempt > 1) {
    std::snprintf(text, sizeof text, " (try %d)", attempt);
    line += text;
  }
  append_bytes(line, payload, keys_in_request(command, payload));
  emit(std::move(line));
  TracedRequest& traced = session.line().traced;
  traced.command = command;
  traced.payload_head = {payload.size() > 0 ? payload[0] : std::uint8_t{0},
                        payload.size() > 1 ? payload[1] : std::uint8_t{0}};
}

void answer(Session& session, std::uint8_t sequence, std::uint8_t status,
            std::span<const std::uint8_t> data) {
  std::string line = line_start(session, "<-");
  char text[32];
  std::snprintf(text, sizeof text, "seq %02X status %02X", sequence, status);
  line += text;
  const TracedRequest& traced = session.line().traced;
  append_bytes(line, data, keys_in_answer(traced.command, traced.payload_head));
  emit(std::move(line));
}

void note(Session& session, const char* mark, const char* format, std::va_list args) {
  char text[160];
  std::vsnprintf(text, sizeof text, format, args);
  emit(line_start(session, mark) + text);
}

void port_failure(Session& session, const char* what, std::int16_t result) {
  const int code = session.port_failure();
  char text[224];
  if (code == 0) {
    std::snprintf(text, sizeof text, "%s (%d)", what, result);
  } else {
    std::snprintf(text, sizeof text, "%s (%d): %s (system error %d)", what, result,
                  platform().system_error_text(code).c_str(), code);
  }
  emit(line_start(session, "!!") + text);
}

}  // namespace trace_detail
}  // namespace tq
