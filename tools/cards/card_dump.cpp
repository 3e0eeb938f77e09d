#include "cards/card_dump.h"

#include <algorithm>

#include "messages/status_text.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Reads one sector of a card that has been found; on failure the sector's
// note says why.
CallResult read_sector(std::int32_t dev, int sector, std::span<const KeyChoice> keys,
                       CardImage& image, ProgressBar& bar) {
  SectorState& state = image.sectors[static_cast<std::size_t>(sector)];
  const KeyChoice* used = nullptr;
  const CallResult opened = authenticate_any(dev, sector, keys, &used);
  if (!opened.ok()) {
    state.note =
        failure_sentence({"Authenticating with the given keys", opened.call}, opened.status);
    return opened;
  }
  const int first = CardLayout::first_block(sector);
  for (int block = first; block < first + CardLayout::blocks_in_sector(sector); ++block) {
    const int status = tq_read(dev, static_cast<std::uint8_t>(block), image.block(block));
    if (status != TQ_OK) {
      // Whatever came before in this sector is not kept: a sector is read whole or not at all.
      std::fill_n(image.block(first), (block - first) * kBlockSize, std::uint8_t{0});
      state.note = failure_sentence({"Reading block " + std::to_string(block), "tq_read"}, status);
      return {status, "tq_read"};
    }
    bar.update(static_cast<std::size_t>(block + 1));
  }
  std::uint8_t* trailer = image.block(CardLayout::trailer_block(sector));
  const bool key_a = used->type == KeyType::kA;
  std::copy(used->key.begin(), used->key.end(), trailer + (key_a ? kTrailerKeyA : kTrailerKeyB));
  (key_a ? state.key_a : state.key_b) = used->key;
  state.done = true;
  state.note = key_text(*used);
  return opened;
}

}  // namespace

WalkStop read_card(std::int32_t dev, std::span<const KeyChoice> keys, CardImage& image) {
  WalkStop stop = walk_sectors(dev, image.layout, "dump", [&](int sector, ProgressBar& bar) {
    return read_sector(dev, sector, keys, image, bar);
  });
  if (stop.stopped() && stop.sentence.empty()) {
    stop.sentence = image.sectors[static_cast<std::size_t>(stop.sector)].note;
  }
  return stop;
}

}  // namespace tqtool
