// The check of every sector of an image before a restore writes anything:
// a sector is written only when the tool can stand behind all of its blocks.
#pragma once

#include <string>
#include <vector>

#include "files/dump_companion.h"
#include "format/card_image.h"

namespace tqtool {

struct SectorCheck {
  int sector = 0;
  bool ok = true;
  std::string reason;  // why not, as a clause: "the trailer's access bytes contradict ..."
};

// One entry per sector of the image. A sector fails when its trailer's access
// bytes contradict themselves (which is also how a sector stored as zeros by
// a dump that could not read it looks), or, with a companion, when any of its
// blocks is not known.
std::vector<SectorCheck> check_image(const CardImage& image, const Companion* companion);

}  // namespace tqtool
