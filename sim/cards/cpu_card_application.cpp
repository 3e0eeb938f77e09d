/*
 * Answers the card's commands: process() checks length and class, picks a handler by instruction,
 * and each handler returns its data followed by a status word. The handlers share one flag that
 * says whether the binary file is selected; SELECT sets or clears it, and READ BINARY needs it
 * unless the command names the file itself. Errors leave as status words, so a caller gets at
 * least two bytes back.
 */
#include "cards/cpu_card_application.h"

#include <algorithm>

namespace tq::sim {
namespace {

// Status words of ISO/IEC 7816-4.
constexpr std::uint16_t kSwOk = 0x9000;
constexpr std::uint16_t kSwEndOfFile = 0x6282;
constexpr std::uint16_t kSwWrongLength = 0x6700;
constexpr std::uint16_t kSwNoCurrentEf = 0x6986;
constexpr std::uint16_t kSwFileNotFound = 0x6A82;
constexpr std::uint16_t kSwWrongP1P2 = 0x6A86;
constexpr std::uint16_t kSwOffsetBeyondFile = 0x6B00;
constexpr std::uint16_t kSwWrongLe = 0x6C00;
constexpr std::uint16_t kSwInsNotSupported = 0x6D00;
constexpr std::uint16_t kSwClaNotSupported = 0x6E00;

constexpr std::uint8_t kInsSelect = 0xA4;
constexpr std::uint8_t kInsGetChallenge = 0x84;
constexpr std::uint8_t kInsReadBinary = 0xB0;
constexpr std::uint16_t kMasterFileId = 0x3F00;
constexpr std::uint8_t kSfiFlag = 0x80;
// The most data one response carries, so that it fits an answer frame even
// inside a T=1 block.
constexpr std::size_t kMaxResponseData = 240;
constexpr std::size_t kMaxChallenge = 64;

std::vector<std::uint8_t> sw(std::uint16_t word, std::vector<std::uint8_t> data = {}) {
  data.push_back(static_cast<std::uint8_t>(word >> 8));
  data.push_back(static_cast<std::uint8_t>(word));
  return data;
}

}  // namespace

CardApplication::CardApplication(std::uint32_t seed) : file_(kBinaryFileSize), random_(seed) {
  // The content is a counter that wraps at a byte: offset 255 holds FF and offset 256 holds 00
  // again, so a reader can check the data against its offset.
  for (std::size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<std::uint8_t>(i);
}

void CardApplication::reset() {
  // Only the selection is dropped. The random generator runs on, so challenges after a reset
  // continue the sequence rather than repeat it.
  file_selected_ = false;
}

std::vector<std::uint8_t> CardApplication::process(std::span<const std::uint8_t> apdu) {
  if (apdu.size() < 4) return sw(kSwWrongLength);
  if (apdu[0] != 0x00 && apdu[0] != 0x80) return sw(kSwClaNotSupported);
  switch (apdu[1]) {
    case kInsSelect:
      return select(apdu);
    case kInsGetChallenge:
      return get_challenge(apdu);
    case kInsReadBinary:
      return read_binary(apdu);
    default:
      return sw(kSwInsNotSupported);
  }
}

std::vector<std::uint8_t> CardApplication::select(std::span<const std::uint8_t> apdu) {
  // The first test keeps apdu[4] from being read in a four-byte command. Bytes after the name,
  // such as an Le, are accepted.
  if (apdu.size() < 5 || apdu.size() < 5u + apdu[4]) return sw(kSwWrongLength);
  const auto name = apdu.subspan(5, apdu[4]);
  const std::uint8_t p1 = apdu[2];
  if (p1 == 0x04) {  // by application name
    // Comparing both ranges to their ends also compares lengths, so a shortened application name
    // does not match.
    if (!std::equal(name.begin(), name.end(), std::begin(kApplicationAid),
                    std::end(kApplicationAid))) {
      return sw(kSwFileNotFound);
    }
    file_selected_ = false;
    return sw(kSwOk);
  }
  if (p1 == 0x00 || p1 == 0x02) {  // by file identifier
    if (name.size() != 2) return sw(kSwWrongLength);
    const auto id = static_cast<std::uint16_t>(name[0] << 8 | name[1]);
    if (id == kMasterFileId) {
      file_selected_ = false;
      return sw(kSwOk);
    }
    if (id != kBinaryFileId) return sw(kSwFileNotFound);
    file_selected_ = true;
    return sw(kSwOk);
  }
  return sw(kSwWrongP1P2);
}

std::vector<std::uint8_t> CardApplication::get_challenge(std::span<const std::uint8_t> apdu) {
  // A length of 0 is refused here, whereas read_binary takes it as a request for as much as fits.
  if (apdu.size() != 5 || apdu[4] == 0 || apdu[4] > kMaxChallenge) return sw(kSwWrongLength);
  challenge_.resize(apdu[4]);
  // The distribution draws int because the standard does not allow it a byte-sized type.
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : challenge_) b = static_cast<std::uint8_t>(byte(random_));
  return sw(kSwOk, challenge_);
}

std::vector<std::uint8_t> CardApplication::read_binary(std::span<const std::uint8_t> apdu) {
  if (apdu.size() != 5) return sw(kSwWrongLength);
  std::size_t offset = 0;
  if (apdu[2] & kSfiFlag) {  // short file identifier in P1, offset in P2
    if ((apdu[2] & 0x1F) != kBinaryFileId) return sw(kSwFileNotFound);
    // Naming the file this way also selects it, so later reads can give a plain offset in P1 and
    // P2, which reaches past the 255 that P2 alone allows.
    file_selected_ = true;
    offset = apdu[3];
  } else {
    if (!file_selected_) return sw(kSwNoCurrentEf);
    offset = static_cast<std::size_t>(apdu[2] << 8 | apdu[3]);
  }
  // This must come before the subtraction, which is unsigned and would wrap. Past it at least one
  // byte remains.
  if (offset >= file_.size()) return sw(kSwOffsetBeyondFile);
  const std::size_t remaining = file_.size() - offset;
  if (apdu[4] > kMaxResponseData) {  // more than one answer holds: tell the length to ask for
    // The low byte tells the usable length: with 100 bytes left the answer is 6C64, with 240 or
    // more it is 6CF0.
    return sw(static_cast<std::uint16_t>(kSwWrongLe | std::min(remaining, kMaxResponseData)));
  }
  const std::size_t wanted = apdu[4] == 0 ? kMaxResponseData : apdu[4];
  const std::size_t count = std::min(wanted, remaining);
  std::vector<std::uint8_t> data(file_.begin() + static_cast<std::ptrdiff_t>(offset),
                                 file_.begin() + static_cast<std::ptrdiff_t>(offset + count));
  // Only an explicit length can fall short: asking for 32 with 10 left gives 10 bytes and 6282,
  // while a length of 0 gives them with 9000.
  const bool short_file = apdu[4] != 0 && count < apdu[4];
  return sw(short_file ? kSwEndOfFile : kSwOk, std::move(data));
}

}  // namespace tq::sim
