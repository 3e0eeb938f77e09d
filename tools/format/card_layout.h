// Where sectors and blocks lie on a Mifare Classic 1K or 4K card: sectors 0
// to 31 hold 4 blocks each, sectors 32 to 39 of a 4K card 16 blocks each;
// the last block of every sector is its trailer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tqtool {

inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kImage1k = 1024;
inline constexpr std::size_t kImage4k = 4096;

// The sector trailer: key A, three access bytes, the user byte, key B.
inline constexpr std::size_t kKeySize = 6;
inline constexpr std::size_t kTrailerKeyA = 0;
inline constexpr std::size_t kTrailerAccess = 6;
inline constexpr std::size_t kTrailerUserByte = 9;
inline constexpr std::size_t kTrailerKeyB = 10;

using Key = std::array<std::uint8_t, kKeySize>;

// The layout of a card whose image holds `image_size` bytes (1024 or 4096).
class CardLayout {
 public:
  static std::optional<CardLayout> for_image_size(std::size_t image_size);

  std::size_t image_size() const { return image_size_; }
  int block_count() const { return static_cast<int>(image_size_ / kBlockSize); }
  int sector_count() const;

  static int first_block(int sector);
  static int blocks_in_sector(int sector);
  static int trailer_block(int sector) {
    return first_block(sector) + blocks_in_sector(sector) - 1;
  }
  static int sector_of(int block);
  static bool is_trailer(int block) { return trailer_block(sector_of(block)) == block; }

 private:
  explicit CardLayout(std::size_t image_size) : image_size_(image_size) {}
  std::size_t image_size_;
};

}  // namespace tqtool
