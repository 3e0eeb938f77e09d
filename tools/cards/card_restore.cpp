#include "card_restore.h"

#include <algorithm>
#include <vector>

#include "access_bits.h"
#include "sector_walk.h"
#include "status_text.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// The given keys first, then the two keys the image holds for the sector.
std::vector<KeyChoice> sector_keys(std::span<const KeyChoice> given, const std::uint8_t* trailer) {
  std::vector<KeyChoice> keys(given.begin(), given.end());
  KeyChoice key_a{{}, KeyType::kA};
  KeyChoice key_b{{}, KeyType::kB};
  std::copy_n(trailer + kTrailerKeyA, kKeySize, key_a.key.begin());
  std::copy_n(trailer + kTrailerKeyB, kKeySize, key_b.key.begin());
  keys.push_back(key_a);
  keys.push_back(key_b);
  return keys;
}

// Writes one sector of a card that has been found. False when the sector
// could not be opened or written; the sector's note says why.
bool write_sector(std::int32_t dev, int sector, std::span<const KeyChoice> given,
                  const RestoreChoices& choices, CardImage& image, int& blocks_written,
                  ProgressBar& bar) {
  SectorState& state = image.sectors[static_cast<std::size_t>(sector)];
  const int trailer = CardLayout::trailer_block(sector);
  const std::uint8_t* trailer_bytes = image.block(trailer);
  const std::vector<KeyChoice> keys = sector_keys(given, trailer_bytes);
  const KeyChoice* used = nullptr;
  int status = authenticate_any(dev, sector, keys, &used);
  if (status != TQ_OK) {
    state.note =
        failure_sentence("Authenticating with the given keys and the image's keys", status);
    return false;
  }
  state.note = key_text(*used);
  for (int block = CardLayout::first_block(sector); block <= trailer; ++block) {
    if ((block == 0 && !choices.block0) || (block == trailer && choices.skip_trailers)) continue;
    if (block == trailer) {
      const AccessDecoding decoding = decode_access(
          trailer_access(std::span<const std::uint8_t, kBlockSize>(trailer_bytes, kBlockSize)));
      if (!decoding.consistent()) {
        state.note = "its trailer's access bytes contradict themselves (" +
                     decoding.faults.front() + "), so the trailer was not written";
        return false;
      }
    }
    status = tq_write(dev, static_cast<std::uint8_t>(block), image.block(block));
    if (status != TQ_OK) {
      state.note = failure_sentence("Writing block " + std::to_string(block), status);
      return false;
    }
    ++blocks_written;
    bar.update(static_cast<std::size_t>(block + 1));
  }
  state.done = true;
  return true;
}

}  // namespace

int write_card(std::int32_t dev, std::span<const KeyChoice> keys, const RestoreChoices& choices,
               CardImage& image, int& blocks_written, std::string& action) {
  return walk_sectors(
      dev, image.layout, "restore",
      [&](int sector, ProgressBar& bar) {
        return write_sector(dev, sector, keys, choices, image, blocks_written, bar);
      },
      action);
}

}  // namespace tqtool
