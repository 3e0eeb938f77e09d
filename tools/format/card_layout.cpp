/*
 * Maps between image sizes, blocks and sectors by splitting the card at block 128, where sectors
 * grow from 4 blocks to 16.
 */
#include "format/card_layout.h"

namespace tqtool {
namespace {

constexpr int kSmallSectors = 32;  // sectors of 4 blocks
constexpr int kSmallSectorBlocks = 4;
constexpr int kLargeSectorBlocks = 16;
constexpr int kFirstLargeBlock = kSmallSectors * kSmallSectorBlocks;  // 128

}  // namespace

std::optional<CardLayout> CardLayout::for_image_size(std::size_t image_size) {
  if (image_size != kImage1k && image_size != kImage4k) return std::nullopt;
  return CardLayout(image_size);
}

// 4096 bytes are 256 blocks: 32 + (256 - 128) / 16 = 40 sectors; 1024 bytes give 64 / 4 = 16.
int CardLayout::sector_count() const {
  const int blocks = block_count();
  if (blocks <= kFirstLargeBlock) return blocks / kSmallSectorBlocks;
  return kSmallSectors + (blocks - kFirstLargeBlock) / kLargeSectorBlocks;
}

// Nothing is range-checked, so the caller keeps the sector in range; sector 33 starts at 128 + 16
// = 144.
int CardLayout::first_block(int sector) {
  if (sector < kSmallSectors) return sector * kSmallSectorBlocks;
  return kFirstLargeBlock + (sector - kSmallSectors) * kLargeSectorBlocks;
}

int CardLayout::blocks_in_sector(int sector) {
  return sector < kSmallSectors ? kSmallSectorBlocks : kLargeSectorBlocks;
}

int CardLayout::sector_of(int block) {
  if (block < kFirstLargeBlock) return block / kSmallSectorBlocks;
  return kSmallSectors + (block - kFirstLargeBlock) / kLargeSectorBlocks;
}

}  // namespace tqtool
