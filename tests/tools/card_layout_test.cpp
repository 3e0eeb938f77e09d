// Sectors and blocks of 1K and 4K cards, and the image files that hold them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "files/replace_file.h"
#include "format/card_image.h"
#include "format/card_layout.h"
#include "format/value_block_format.h"

namespace tqtool {
namespace {

// A 4K card has 32 sectors of 4 blocks and then 8 of 16: 40 sectors, 128 + 128 = 256 blocks. The
// assertion on both results must come before they are dereferenced.
TEST(CardLayoutTest, OnlyImagesOfOneOrFourKilobytes) {
  EXPECT_FALSE(CardLayout::for_image_size(1023));
  EXPECT_FALSE(CardLayout::for_image_size(2048));
  const auto small = CardLayout::for_image_size(1024);
  const auto large = CardLayout::for_image_size(4096);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->sector_count(), 16);
  EXPECT_EQ(small->block_count(), 64);
  EXPECT_EQ(large->sector_count(), 40);
  EXPECT_EQ(large->block_count(), 256);
}

struct SectorCase {
  int sector, first, blocks, trailer;
};

class SectorGeometry : public ::testing::TestWithParam<SectorCase> {};

// The block-to-sector lookup is tried at both ends of the sector, where an off-by-one would land
// in a neighbour.
TEST_P(SectorGeometry, PlacesTheSector) {
  const SectorCase& c = GetParam();
  EXPECT_EQ(CardLayout::first_block(c.sector), c.first);
  EXPECT_EQ(CardLayout::blocks_in_sector(c.sector), c.blocks);
  EXPECT_EQ(CardLayout::trailer_block(c.sector), c.trailer);
  EXPECT_EQ(CardLayout::sector_of(c.first), c.sector);
  EXPECT_EQ(CardLayout::sector_of(c.trailer), c.sector);
  EXPECT_TRUE(CardLayout::is_trailer(c.trailer));
  EXPECT_FALSE(CardLayout::is_trailer(c.first));
}

// The rows sit on the edges where the geometry changes. Sector 31 starts at 31 * 4 = 124; sector
// 32 is the first with 16 blocks, 128 to 143; sector 39 starts at 128 + 7 * 16 = 240.
INSTANTIATE_TEST_SUITE_P(Sectors, SectorGeometry,
                         ::testing::Values(SectorCase{0, 0, 4, 3}, SectorCase{15, 60, 4, 63},
                                           SectorCase{31, 124, 4, 127},
                                           SectorCase{32, 128, 16, 143},
                                           SectorCase{39, 240, 16, 255}));

class ImageFileTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so no image is left for the next test.
  ~ImageFileTest() override { std::remove(path_.c_str()); }
  const std::string& write(std::size_t size) {
    // The stream is a temporary: it is flushed and closed when this statement ends, before the
    // caller loads the path. Opening truncates, so a second write in one test replaces the first
    // file.
    std::ofstream(path_, std::ios::binary) << std::string(size, '\x5A');
    return path_;
  }
  std::string path_ = ::testing::TempDir() + "tqtool_image_test.mfd";
};

TEST_F(ImageFileTest, LoadsImagesOfTheTwoSizes) {
  for (std::size_t size : {kImage1k, kImage4k}) {
    const LoadedImage loaded = load_image_file(write(size));
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.bytes, std::vector<std::uint8_t>(size, 0x5A));
  }
}

TEST_F(ImageFileTest, RefusesOtherSizesWithASentence) {
  const LoadedImage short_file = load_image_file(write(1000));
  EXPECT_TRUE(short_file.bytes.empty());
  EXPECT_NE(short_file.error.find("holds 1000 bytes"), std::string::npos) << short_file.error;
  const LoadedImage long_file = load_image_file(write(5000));
  EXPECT_NE(long_file.error.find("more than 4096"), std::string::npos) << long_file.error;
  const LoadedImage missing = load_image_file(path_ + ".missing");
  EXPECT_NE(missing.error.find("Cannot open"), std::string::npos) << missing.error;
}

// The save is asserted first, since a load after a failed save would say nothing about the round
// trip.
TEST_F(ImageFileTest, SavedBytesLoadBack) {
  const std::vector<std::uint8_t> bytes(kImage1k, 0xA5);
  ASSERT_EQ(replace_file(path_, bytes), "");
  EXPECT_EQ(load_image_file(path_).bytes, bytes);
}

TEST(ImageTableTest, ShowsReadSectorsWithTrailerCodesAndValues) {
  CardImage image(*CardLayout::for_image_size(kImage1k));
  // Sector 1 covers blocks 4 to 7, so the value in block 5 and the trailer in block 7 both belong
  // to it.
  image.sectors[1] = {true, "key A FFFFFFFFFFFF"};
  const Block value = build_value_block(120, 5);
  std::copy(value.begin(), value.end(), image.block(5));
  // Bytes 6 to 8, FF 07 80, are what the table has to show as codes 0 0 0 1.
  const std::uint8_t trailer[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                    0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(trailer), std::end(trailer), image.block(7));
  image.sectors[2] = {false, "refused"};

  const std::string table = image_table(image);
  EXPECT_NE(table.find("Sector  1  key A FFFFFFFFFFFF\n"), std::string::npos) << table;
  EXPECT_NE(table.find("value 120, address 5"), std::string::npos) << table;
  EXPECT_NE(table.find("codes 0 0 0 1\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Sector  2  refused\n"), std::string::npos) << table;
  // Block 8 is the first of sector 2, which was not read. The spaces around the 8 keep the search
  // from matching that digit inside other numbers.
  EXPECT_EQ(table.find("    8  "), std::string::npos) << "blocks of an unread sector: " << table;
}

}  // namespace
}  // namespace tqtool
