// The one-byte settings: each is a one-byte EEPROM write at its cell.
#include <vector>

#include "link/commands.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using StoredSettingsTest = ReaderTest;

// The expected payload is a complete write frame: address low and high, the count 1, then the
// value.
struct SettingCase {
  const char* name;
  std::int16_t (*store)(std::int32_t, std::uint8_t);
  std::uint8_t value;
  Bytes payload;
};

// The cells are absolute addresses, without the shift of the user area: 3 for the station address,
// then 392, 393 and 394. The value goes out as given; tq_ctl_mode takes both 0x00 and 0xFF.
TEST_F(StoredSettingsTest, EachSettingIsOneByteWrittenAtItsCell) {
  const std::vector<SettingCase> cases{
      {"tq_change_addr", tq_change_addr, 0x07, {0x03, 0x00, 0x01, 0x07}},
      {"tq_disp_mode", tq_disp_mode, 0x10, {0x88, 0x01, 0x01, 0x10}},
      {"tq_setbright", tq_setbright, 0x05, {0x89, 0x01, 0x01, 0x05}},
      {"tq_ctl_mode", tq_ctl_mode, 0xFF, {0x8A, 0x01, 0x01, 0xFF}},
      {"tq_ctl_mode", tq_ctl_mode, 0x00, {0x8A, 0x01, 0x01, 0x00}},
  };
  for (const SettingCase& setting : cases) {
    SCOPED_TRACE(setting.name);
    reader.answer(0);

    EXPECT_EQ(setting.store(dev, setting.value), TQ_OK);

    ASSERT_FALSE(reader.requests().empty());
    EXPECT_EQ(reader.requests().back().command, cmd::kWriteEeprom);
    EXPECT_EQ(reader.requests().back().payload, setting.payload);
  }
  // One request per call: a setting is neither read first nor read back afterwards.
  EXPECT_EQ(reader.requests().size(), cases.size());
}

// The new address goes to the reader's EEPROM only. The library goes on using station 1 after 0x22
// has been stored.
TEST_F(StoredSettingsTest, NewStationAddressLeavesTheLibrarysOwnAlone) {
  reader.answer(0);

  ASSERT_EQ(tq_change_addr(dev, 0x22), TQ_OK);

  EXPECT_EQ(link_state().station_address, 1);
}

TEST_F(StoredSettingsTest, ReaderStatusIsReturned) {
  reader.answer(0x0C);

  EXPECT_EQ(tq_setbright(dev, 3), 0x0C);
}

}  // namespace
}  // namespace tq::testing
