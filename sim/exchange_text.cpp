/*
 * Turns one exchange with a station into a line of log text, the request marked with -> and the
 * answer with <-. Both share the station prefix and the bracketed data format, which is built on
 * hex_bytes.
 */
#include "exchange_text.h"

#include <algorithm>
#include <cstdio>

#include "commands.h"

namespace tq::sim {
namespace {

constexpr std::size_t kShownBytes = 64;  // longer data are cut in the log

std::string byte_text(std::uint8_t b) {
  // Room for 0x, two digits and the terminator.
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

std::string prefix(std::uint8_t station) {
  return "station " + std::to_string(station) + ": ";
}

std::string data_text(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "[]";
  std::string text =
      "[" + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte: " : " bytes: ");
  // The count before the bytes is the full length, so 100 bytes read as "100 bytes" with 64 shown
  // and dots after them.
  text += hex_bytes(bytes.first(std::min(bytes.size(), kShownBytes)));
  if (bytes.size() > kShownBytes) text += " ...";
  return text + "]";
}

}  // namespace

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    char pair[4];
    // The space goes before each byte but the first, so nothing trails; " FF" and its terminator
    // fill the four characters.
    std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
    text += pair;
  }
  return text;
}

std::string describe_request(std::uint8_t station, std::uint8_t command,
                             std::span<const std::uint8_t> payload) {
  return prefix(station) + "-> " + byte_text(command) + " " + cmd::command_name(command) + " " +
         data_text(payload);
}

std::string describe_answer(std::uint8_t station, const Answer& answer) {
  std::string text =
      prefix(station) + "<- status " + byte_text(answer.status) + " " + data_text(answer.data);
  if (!answer.raw_block.empty())
    text += " after a raw block of " + std::to_string(answer.raw_block.size());
  return text;
}

}  // namespace tq::sim
