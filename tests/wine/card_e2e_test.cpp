// A card dump through the Win32 backend: every sector of the 1K card read
// block by block after authentication, and the same card in one 1024-byte
// bulk transfer.
#include <array>
#include <cstdint>

#include "wine/wine_reader.h"

namespace tq::wine {
namespace {

using Block = std::array<std::uint8_t, 16>;
using Image = std::array<std::uint8_t, 1024>;

constexpr std::uint32_t kSerial = 0x44332211;  // serial bytes 11 22 33 44
constexpr std::array<std::uint8_t, 6> kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kKeyA = 0;  // key modes 0 to 3 stand for key A
constexpr int kSectors = 16;

// The transport configuration of a fresh card as read with key A: key A
// reads as zeros, access bytes FF 07 80 69, key B readable.
constexpr Block kFreshTrailerRead{0,    0,    0,    0,    0,    0,    0xFF, 0x07,
                                  0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class CardOnWine : public WineReaderTest {
 protected:
  void SetUp() override { open_rs232(); }
};

TEST_F(CardOnWine, DumpEverySector) {
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0x01, &serial), TQ_OK);
  EXPECT_EQ(serial, kSerial);

  Image dump{};
  for (int sector = 0; sector < kSectors; ++sector) {
    const auto s = static_cast<std::uint8_t>(sector);
    ASSERT_EQ(tq_load_key(dev, kKeyA, s, kFactoryKey.data()), TQ_OK) << "sector " << sector;
    ASSERT_EQ(tq_authentication(dev, kKeyA, s), TQ_OK) << "sector " << sector;
    for (int block = sector * 4; block < sector * 4 + 4; ++block) {
      ASSERT_EQ(tq_read(dev, static_cast<std::uint8_t>(block), &dump[block * 16]), TQ_OK)
          << "block " << block;
    }
  }

  // Block 0: the serial number, its check byte (11^22^33^44 = 44), SAK 08,
  // ATQA 04 00.
  const Block block0{0x11, 0x22, 0x33, 0x44, 0x44, 0x08, 0x04, 0x00};
  EXPECT_TRUE(std::equal(block0.begin(), block0.begin() + 8, dump.begin()));
  for (int sector = 0; sector < kSectors; ++sector) {
    const auto* trailer = &dump[(sector * 4 + 3) * 16];
    EXPECT_TRUE(std::equal(kFreshTrailerRead.begin(), kFreshTrailerRead.end(), trailer))
        << "trailer of sector " << sector;
  }

  // The bulk transfer moves the stored card: the same data blocks, and key A
  // as stored.
  Image bulk{};
  ASSERT_EQ(tq_read_all(dev, bulk.data()), TQ_OK);
  for (int block = 0; block < kSectors * 4; ++block) {
    const std::size_t at = static_cast<std::size_t>(block) * 16;
    if (block % 4 != 3) {
      EXPECT_TRUE(std::equal(&dump[at], &dump[at] + 16, &bulk[at])) << "block " << block;
    } else {
      EXPECT_TRUE(std::equal(kFactoryKey.begin(), kFactoryKey.end(), &bulk[at]));
      EXPECT_TRUE(std::equal(&dump[at + 6], &dump[at] + 16, &bulk[at + 6])) << "block " << block;
    }
  }
}

}  // namespace
}  // namespace tq::wine
