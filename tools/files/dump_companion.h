// The companion of a partial dump: NAME.json beside the raw image NAME, in
// the shape of the Proxmark3 client's JSON dumps (card, blocks, sector
// keys), holding only the blocks that were read. The raw image keeps zeros
// where a sector could not be read; the companion says so, so nothing
// downstream takes those zeros for data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/card_image.h"

namespace tqtool {

// NAME.json beside NAME.
std::filesystem::path companion_path(const std::filesystem::path& image);

// The companion's text for the image: "Created", "FileType", "Card" (UID,
// ATQA, SAK), "Size", "Complete", "blocks" (only the blocks read), the
// "SectorKeys" of the sectors read (the key that opened each, and the
// access bytes) and "MissingSectors".
std::string companion_text(const CardImage& image, const CardIdentity& card);

// Which blocks of an image are known, from its companion.
struct Companion {
  std::vector<bool> known_blocks;  // one per block of the image
};

struct CompanionLoad {
  std::optional<Companion> companion;  // nothing when no companion stands beside the image
  std::string error;                   // a sentence when one stands there but does not fit
};

// True when a file stands at the image's companion path and is the JSON of a
// Mifare Classic dump: a complete dump replaces such a file, so that it never
// describes an older image; any other file there is left alone.
bool companion_exists(const std::filesystem::path& image);

// Looks for the image's companion and reads it. A file there that is not
// JSON, does not describe a card image of this size, or holds a block that
// differs from the image, is an error: such a pair cannot be trusted.
CompanionLoad load_companion(const std::filesystem::path& image,
                             std::span<const std::uint8_t> image_bytes);

}  // namespace tqtool
