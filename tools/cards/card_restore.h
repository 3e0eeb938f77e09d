// Writing a card image back sector by sector: what `restore` does, after the
// image's sectors have been checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cards/card_access.h"
#include "cards/sector_walk.h"
#include "files/restore_check.h"
#include "format/card_image.h"

namespace tqtool {

struct RestoreChoices {
  bool skip_trailers = false;  // leave the card's keys and access bits alone
  bool block0 = false;         // write block 0 too
};

enum class RestoreState : std::uint8_t {
  kNotReached,  // the restore stopped before this sector
  kRestored,    // every block that was to be written was written
  kLeftAlone,   // the image's sector failed its check and --skip-bad left it alone
  kFailed,      // the card refused it; `blocks_written` of its blocks were written
  kUnknown,     // the link failed during a write: that block may or may not be on
                // the card; `blocks_written` blocks before it were written
};

struct SectorRestore {
  RestoreState state = RestoreState::kNotReached;
  int blocks_written = 0;
  int unknown_block = -1;  // kUnknown: the block whose write was in flight
  std::string note;  // the key that opened it, or why it was not restored
};

struct RestoreOutcome {
  std::vector<SectorRestore> sectors;  // one per sector of the image
  WalkStop stop;                       // set when the reader stopped answering
  int blocks_written = 0;
};

// Writes every sector whose check passed to the card in the field, data blocks
// first and the trailer last, with a progress bar; sectors whose check failed
// are not touched. Each sector is opened with the given keys, then with the
// keys of its trailer in the image.
RestoreOutcome write_card(std::int32_t dev, std::span<const KeyChoice> keys,
                          const RestoreChoices& choices, const CardImage& image,
                          const std::vector<SectorCheck>& checks);

}  // namespace tqtool
