#include "cards/card_restore.h"

#include <algorithm>

#include "messages/status_text.h"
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

// Writes one sector of a card that has been found. The sector's trailer has
// passed its check, so its data blocks may go first.
CallResult write_sector(std::int32_t dev, int sector, std::span<const KeyChoice> given,
                        const RestoreChoices& choices, const CardImage& image,
                        SectorRestore& restore, ProgressBar& bar) {
  const int trailer = CardLayout::trailer_block(sector);
  const std::vector<KeyChoice> keys = sector_keys(given, image.block(trailer));
  const KeyChoice* used = nullptr;
  const CallResult opened = authenticate_any(dev, sector, keys, &used);
  if (!opened.ok()) {
    restore.state = RestoreState::kFailed;
    restore.note = failure_sentence(
        {"Authenticating with the given keys and the image's keys", opened.call}, opened.status);
    return opened;
  }
  restore.note = key_text(*used);
  for (int block = CardLayout::first_block(sector); block <= trailer; ++block) {
    if ((block == 0 && !choices.block0) || (block == trailer && choices.skip_trailers)) continue;
    const int status = tq_write(dev, static_cast<std::uint8_t>(block), image.block(block));
    if (status != TQ_OK) {
      restore.note =
          failure_sentence({"Writing block " + std::to_string(block), "tq_write"}, status);
      // A refusal is the card's answer; after a link failure the request may
      // have reached the card before the answer was lost.
      restore.state = status < 0 ? RestoreState::kUnknown : RestoreState::kFailed;
      if (status < 0) {
        restore.unknown_block = block;
        restore.note += " Whether the card took block " + std::to_string(block) + " is not known.";
      }
      return {status, "tq_write"};
    }
    ++restore.blocks_written;
    bar.update(static_cast<std::size_t>(block + 1));
  }
  restore.state = RestoreState::kRestored;
  return opened;
}

}  // namespace

RestoreOutcome write_card(std::int32_t dev, std::span<const KeyChoice> keys,
                          const RestoreChoices& choices, const CardImage& image,
                          const std::vector<SectorCheck>& checks) {
  RestoreOutcome outcome;
  outcome.sectors.resize(static_cast<std::size_t>(image.layout.sector_count()));
  outcome.stop = walk_sectors(dev, image.layout, "restore", [&](int sector, ProgressBar& bar) {
    const auto index = static_cast<std::size_t>(sector);
    SectorRestore& restore = outcome.sectors[index];
    if (!checks[index].ok) {
      restore.state = RestoreState::kLeftAlone;
      restore.note = checks[index].reason;
      return CallResult{TQ_OK, ""};
    }
    const CallResult result = write_sector(dev, sector, keys, choices, image, restore, bar);
    outcome.blocks_written += restore.blocks_written;
    return result;
  });
  if (outcome.stop.stopped()) {
    SectorRestore& at = outcome.sectors[static_cast<std::size_t>(outcome.stop.sector)];
    if (outcome.stop.sentence.empty()) outcome.stop.sentence = at.note;
    // A sector the walk stopped in before sending a write was not reached;
    // one whose write was in flight stays unknown.
    if (at.state == RestoreState::kFailed && at.blocks_written == 0) {
      at.state = RestoreState::kNotReached;
    }
  }
  return outcome;
}

}  // namespace tqtool
