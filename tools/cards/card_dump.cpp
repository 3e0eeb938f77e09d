#include "card_dump.h"

#include <algorithm>

#include "sector_walk.h"
#include "status_text.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Reads one sector of a card that has been found. False when the sector
// could not be opened or read; the sector's note says why.
bool read_sector(std::int32_t dev, int sector, std::span<const KeyChoice> keys, CardImage& image,
                 ProgressBar& bar) {
  SectorState& state = image.sectors[static_cast<std::size_t>(sector)];
  const KeyChoice* used = nullptr;
  int status = authenticate_any(dev, sector, keys, &used);
  if (status != TQ_OK) {
    state.note = failure_sentence("Authenticating with the given keys", status);
    return false;
  }
  const int first = CardLayout::first_block(sector);
  for (int block = first; block < first + CardLayout::blocks_in_sector(sector); ++block) {
    status = tq_read(dev, static_cast<std::uint8_t>(block), image.block(block));
    if (status != TQ_OK) {
      state.note = failure_sentence("Reading block " + std::to_string(block), status);
      return false;
    }
    bar.update(static_cast<std::size_t>(block + 1));
  }
  std::uint8_t* trailer = image.block(CardLayout::trailer_block(sector));
  std::copy(used->key.begin(), used->key.end(),
            trailer + (used->type == KeyType::kA ? kTrailerKeyA : kTrailerKeyB));
  state.done = true;
  state.note = key_text(*used);
  return true;
}

}  // namespace

int read_card(std::int32_t dev, std::span<const KeyChoice> keys, CardImage& image,
              std::string& action) {
  return walk_sectors(
      dev, image.layout, "dump",
      [&](int sector, ProgressBar& bar) { return read_sector(dev, sector, keys, image, bar); },
      action);
}

}  // namespace tqtool
