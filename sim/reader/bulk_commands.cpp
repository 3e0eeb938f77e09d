// The bulk transfers: the card image out (0x96) and in (0x97), and the update
// command (0xFE). They move the card's first 1024 bytes as they are stored,
// keys and trailers included, without authentication; block 0, the
// manufacturer block, is never written.
#include <algorithm>

#include "reader/answer_bytes.h"
#include "reader/command_codes.h"
#include "reader/reader.h"

namespace tq::sim {
namespace {

constexpr std::size_t kManufacturerBlockSize = 16;

}  // namespace

void Reader::add_bulk_commands() {
  commands_.add(code::kReadAll, [this](std::span<const std::uint8_t> p) {
    // The raw block goes out ahead of the answer frame whatever the status,
    // so that the host's reading of it never waits for bytes that never come.
    Answer answer;
    answer.raw_block.assign(kImageSize, 0);
    MifareCard* card = active_card();
    if (!card && !field_.empty()) card = &field_.front();
    if (p.size() != 1) {
      answer.status = status::kBadParameter;
    } else if (!card) {
      answer.status = status::kNoCard;
    } else {
      const auto image = card->memory().first(kImageSize);
      std::copy(image.begin(), image.end(), answer.raw_block.begin());
    }
    return answer;
  });
  commands_.add(code::kUpdate, [](std::span<const std::uint8_t> p) {
    return p.size() == 2 ? ok() : refused(status::kBadParameter);
  });
}

Answer Reader::finish_write_all(std::span<const std::uint8_t> image, bool complete) {
  Answer answer;
  MifareCard* card = active_card();
  if (!card && !field_.empty()) card = &field_.front();
  if (!complete || image.size() != kImageSize) {
    answer.status = status::kTransferIncomplete;
  } else if (!card) {
    answer.status = status::kNoCard;
  } else {
    std::copy(image.begin() + kManufacturerBlockSize, image.end(),
              card->memory().begin() + kManufacturerBlockSize);
  }
  record(Exchange{code::kWriteAll, {image.begin(), image.end()}, answer.status, {}});
  return answer;
}

}  // namespace tq::sim
