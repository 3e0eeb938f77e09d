#include "cpucard/answer_to_reset.h"

#include <gtest/gtest.h>

#include <vector>

namespace tq {
namespace {

struct AtrCase {
  const char* name;
  std::vector<std::uint8_t> atr;
  bool t1;
};

class AtrProtocolTest : public ::testing::TestWithParam<AtrCase> {};

// Each ATR sits in a vector of exactly its size, so a read past its end is
// caught by the address sanitizer.
TEST_P(AtrProtocolTest, FindsT1OnlyInTd1) {
  const AtrCase& c = GetParam();
  EXPECT_EQ(read_answer_to_reset(c.atr).t1, c.t1);
}

INSTANTIATE_TEST_SUITE_P(
    Atrs, AtrProtocolTest,
    ::testing::Values(AtrCase{"td1_only_t1", {0x3B, 0x80, 0x01}, true},
                      AtrCase{"ta1_then_td1_t1", {0x3B, 0x90, 0x11, 0x01}, true},
                      AtrCase{
                          "ta1_tb1_tc1_then_td1_t1", {0x3B, 0xF0, 0x11, 0x22, 0x33, 0x81}, true},
                      AtrCase{"td1_t1_with_td2_announced", {0x3B, 0x80, 0x81, 0x31}, true},
                      AtrCase{"td1_t0", {0x3B, 0x80, 0x00}, false},
                      AtrCase{"td1_t0_offering_t1_later", {0x3B, 0x80, 0x80, 0x01}, false},
                      AtrCase{"td1_t15", {0x3B, 0x80, 0x0F}, false},
                      AtrCase{"no_td1", {0x3B, 0x60, 0x00, 0x00}, false},
                      AtrCase{"interface_byte_1_without_td1", {0x3B, 0x10, 0x01}, false},
                      AtrCase{"two_bytes", {0x3B, 0x80}, false}, AtrCase{"empty", {}, false},
                      AtrCase{"td1_announced_past_end", {0x3B, 0x90, 0x11}, false},
                      AtrCase{"td1_after_three_past_end", {0x3B, 0xF0, 0x11, 0x22, 0x33}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldSizeCase {
  const char* name;
  std::vector<std::uint8_t> atr;
  bool t1;
  std::size_t card_field_size;
};

// IFSC is TA3 or later, in a group announced by a TD naming T=1.
TEST(AtrFieldSizeTest, ComesFromTheFirstTaAfterATdNamingT1FromTheThirdGroupOn) {
  const FieldSizeCase cases[] = {
      {"t0_card", {0x3B, 0x69, 0x00, 0x00, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x3D, 0x30},
       false, 32},
      {"t1_without_ta3", {0x3B, 0x88, 0x01, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x31, 0x93},
       true, 32},
      // TA1 TC1 TD1(T=1) TD2(T=1: TA3 TB3 TD3) TA3 = FE TB3 TD3(T=15)
      {"ta3_254", {0x3B, 0xDA, 0x18, 0xFF, 0x81, 0xB1, 0xFE, 0x75, 0x1F, 0x03, 0x00, 0x31},
       true, 254},
      // TD1(T=1) with TA2 present: TA2 is the specific mode, not a size.
      {"ta2_is_no_size", {0x3B, 0x80, 0x91, 0x80}, true, 32},
      // TD1(T=0) TD2(T=1) TA3 = 0x40: a card offering T=1 second still has a size.
      {"t1_offered_second", {0x3B, 0x80, 0x80, 0x11, 0x40}, false, 0x40},
      // 00 and FF are reserved: the default stands.
      {"ta3_reserved_ff", {0x3B, 0x80, 0x81, 0x11, 0xFF}, true, 32},
      {"ta3_reserved_00", {0x3B, 0x80, 0x81, 0x11, 0x00}, true, 32},
      {"ta3_past_end", {0x3B, 0x80, 0x81, 0x11}, true, 32},
      {"empty", {}, false, 32},
  };
  for (const FieldSizeCase& c : cases) {
    const AtrProtocol protocol = read_answer_to_reset(c.atr);
    EXPECT_EQ(protocol.t1, c.t1) << c.name;
    EXPECT_EQ(protocol.card_field_size, c.card_field_size) << c.name;
  }
}

}  // namespace
}  // namespace tq
