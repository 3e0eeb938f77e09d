/*
 * Judges each sector of an image by two tests: the companion's block flags, if there is a
 * companion, then the access bytes of the trailer. The second test runs only if the first passed,
 * so a sector carries one reason.
 */
#include "files/restore_check.h"

#include "format/access_bits.h"

namespace tqtool {

std::vector<SectorCheck> check_image(const CardImage& image, const Companion* companion) {
  std::vector<SectorCheck> checks;
  for (int sector = 0; sector < image.layout.sector_count(); ++sector) {
    SectorCheck check{sector, true, {}};
    const int first = CardLayout::first_block(sector);
    const int trailer = CardLayout::trailer_block(sector);
    if (companion != nullptr) {
      for (int block = first; block <= trailer && check.ok; ++block) {
        // The index is not checked: known_blocks needs an entry for each block of the image.
        if (!companion->known_blocks[static_cast<std::size_t>(block)]) {
          check.ok = false;
          check.reason =
              "not read when the image was dumped (the companion file does not hold "
              "the blocks)";
        }
      }
    }
    if (check.ok) {
      const AccessDecoding decoding = decode_access(trailer_access(
          std::span<const std::uint8_t, kBlockSize>(image.block(trailer), kBlockSize)));
      // A trailer of zeros fails here, as C1 of block 0 and its inverted copy are both 0.
      if (!decoding.consistent()) {
        check.ok = false;
        check.reason = "the trailer's access bytes contradict themselves (" +
                       decoding.faults.front() + "), as in a sector that was never read";
      }
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

}  // namespace tqtool
