#include "line/exchange_text.h"

#include <algorithm>
#include <cstdio>

#include "reader/command_codes.h"

namespace tq::sim {
namespace {

constexpr std::size_t kShownBytes = 64;  // longer data are cut in the log

std::string byte_text(std::uint8_t b) {
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

std::string prefix(std::uint8_t station) {
  return "station " + std::to_string(station) + ": ";
}

// Where keys stand in a request's payload: the key of a load-key request, and
// key A and key B of a sector trailer being written. The log shows them as
// "**" so that it never holds a key in the clear.
struct KeyRanges {
  std::size_t first = 0;   // start of a 6-byte key, or none when past the end
  std::size_t second = 0;  // start of a second 6-byte key
};

constexpr std::size_t kKeyLength = 6;
constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);

bool is_trailer(std::uint8_t block) {
  return block < 128 ? block % 4 == 3 : block % 16 == 15;
}

KeyRanges key_ranges(std::uint8_t command, std::span<const std::uint8_t> payload) {
  // Offsets of the block number and of the 16 block bytes in each write.
  std::size_t block_at = kNoKey;
  std::size_t data_at = kNoKey;
  switch (command) {
    case code::kLoadKey:
      return {10, kNoKey};
    case code::kWrite:
      block_at = 0;
      data_at = 1;
      break;
    case code::kCheckWrite:
      block_at = 5;
      data_at = 6;
      break;
    case code::kHlWrite:
      block_at = 1;
      data_at = 6;
      break;
    default:
      return {kNoKey, kNoKey};
  }
  if (block_at >= payload.size() || !is_trailer(payload[block_at])) return {kNoKey, kNoKey};
  return {data_at, data_at + 10};
}

bool in_key(const KeyRanges& keys, std::size_t at) {
  const auto inside = [at](std::size_t start) {
    return start != kNoKey && at >= start && at < start + kKeyLength;
  };
  return inside(keys.first) || inside(keys.second);
}

std::string data_text(std::span<const std::uint8_t> bytes,
                      const KeyRanges& keys = {kNoKey, kNoKey}) {
  if (bytes.empty()) return "[]";
  std::string text =
      "[" + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte: " : " bytes: ");
  const std::size_t shown = std::min(bytes.size(), kShownBytes);
  for (std::size_t at = 0; at < shown; ++at) {
    if (at > 0) text += ' ';
    text += in_key(keys, at) ? std::string("**") : hex_bytes(bytes.subspan(at, 1));
  }
  if (bytes.size() > kShownBytes) text += " ...";
  return text + "]";
}

}  // namespace

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
    text += pair;
  }
  return text;
}

std::string describe_request(std::uint8_t station, std::uint8_t command,
                             std::span<const std::uint8_t> payload) {
  return prefix(station) + "-> " + byte_text(command) + " " + code::command_name(command) + " " +
         data_text(payload, key_ranges(command, payload));
}

std::string describe_answer(std::uint8_t station, const Answer& answer) {
  std::string text =
      prefix(station) + "<- status " + byte_text(answer.status) + " " + data_text(answer.data);
  if (!answer.raw_block.empty())
    text += " after a raw block of " + std::to_string(answer.raw_block.size());
  return text;
}

}  // namespace tq::sim
