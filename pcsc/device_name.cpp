// DEVICENAME grammar: PORT(:key=value)*, options taken from the right while
// the last segment holds '='.
#include "device_name.h"

#include <array>
#include <charconv>

namespace tq::pcsc {
namespace {

constexpr std::array<std::int32_t, 6> kBauds{9600, 19200, 28800, 38400, 57600, 115200};
// Polls closer than this would keep the line busy for nothing; further apart
// than this a removal would go unseen for too long.
constexpr std::uint32_t kLeastPollMs = 50;
constexpr std::uint32_t kMostPollMs = 60000;

// At most nine digits keep the value within 32 bits, and the end check refuses trailing text:
// "96x" gives nullopt.
std::optional<std::uint32_t> decimal(std::string_view text) {
  std::uint32_t value = 0;
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value is parsed before the key is looked at, so a non-number fails under any key; a failure
// leaves name unchanged.
bool apply_option(DeviceName& name, std::string_view key, std::string_view value) {
  const std::optional<std::uint32_t> number = decimal(value);
  if (!number) return false;
  if (key == "baud") {
    for (const std::int32_t baud : kBauds) {
      if (static_cast<std::uint32_t>(baud) == *number) {
        name.baud = baud;
        return true;
      }
    }
    return false;
  }
  if (key == "rs485") {
    // Checked before the narrowing cast, which would turn 256 into station 0.
    if (*number > 255) return false;
    name.rs485 = static_cast<std::uint8_t>(*number);
    return true;
  }
  if (key == "poll") {
    if (*number < kLeastPollMs || *number > kMostPollMs) return false;
    name.poll_ms = *number;
    return true;
  }
  return false;
}

// The size test keeps a single quote character from counting as both ends.
std::string_view strip_quotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

// For a:b:baud=38400:poll=500 the loop takes poll, then baud, then stops at "b", which has no '=',
// leaving a:b as the port.
std::optional<DeviceName> parse_device_name(std::string_view text) {
  DeviceName name;
  text = strip_quotes(text);
  // Each option is applied once: the rightmost of a repeated key wins.
  bool seen_baud = false, seen_rs485 = false, seen_poll = false;
  for (;;) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) break;
    const std::string_view segment = text.substr(colon + 1);
    const std::size_t equals = segment.find('=');
    if (equals == std::string_view::npos) break;
    const std::string_view key = segment.substr(0, equals);
    // Unknown keys share the poll flag. Before a poll option is seen, apply_option refuses them;
    // afterwards it is skipped, so the else branch must refuse them itself.
    bool& seen = key == "baud" ? seen_baud : key == "rs485" ? seen_rs485 : seen_poll;
    if (!seen) {
      if (!apply_option(name, key, segment.substr(equals + 1))) return std::nullopt;
      seen = true;
    } else if (key != "baud" && key != "rs485" && key != "poll") {
      return std::nullopt;
    }
    text = text.substr(0, colon);
  }
  // Text such as ":baud=9600" ends here, with its option taken and no port left.
  if (text.empty()) return std::nullopt;
  name.port.assign(text);
  return name;
}

std::uint32_t poll_period_ms(const DeviceName& name) {
  if (name.poll_ms) return *name.poll_ms;
  // Without a poll option, 28800 baud gives 1000 ms and 38400 gives 400.
  return name.baud >= 38400 ? 400 : 1000;
}

}  // namespace tq::pcsc
