/*
 * Checks that atr_announces_t1 reports T=1 exactly when the first TD byte of an answer to reset
 * names it. A table pairs each ATR with the expected result, including ones that are empty or end
 * before an announced byte.
 */
#include "atr_protocol.h"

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
  EXPECT_EQ(atr_announces_t1(c.atr), c.t1);
}

// The high half of the second byte tells where TD1 lies. With 90, TA1 and TD1 are present, so TD1
// is the fourth byte; with F0 it is the sixth. Only its low half counts: 81 names T=1, while 80
// followed by 01 names it only in TD2 and gives false.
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

}  // namespace
}  // namespace tq
