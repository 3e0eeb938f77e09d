// What `decode trailer` and `decode value` tell the user.
#include <gtest/gtest.h>

#include "format/decode_reports.h"
#include "tools/support/json_check.h"

namespace tqtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain substring test, so a check pins only the words it names and the rest of the report may
// change freely. An empty part would match every text.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The number of bytes alone selects the form: 3 are access bytes, 4 add the user byte, 16 are a
// whole trailer. What the input did not hold stays an empty optional.
TEST(TrailerPartsTest, TakesAccessBytesUserByteOrAWholeTrailer) {
  const auto access = trailer_parts(Bytes{0xFF, 0x07, 0x80});
  ASSERT_TRUE(access);
  EXPECT_FALSE(access->user_byte);
  EXPECT_FALSE(access->key_a);

  const auto with_user = trailer_parts(Bytes{0xFF, 0x07, 0x80, 0x69});
  ASSERT_TRUE(with_user);
  EXPECT_EQ(with_user->user_byte, 0x69);

  // The two keys hold different bytes, so mixing up their offsets (0 to 5 and 10 to 15) would
  // show.
  const Bytes trailer{1, 2, 3, 4, 5, 6, 0xFF, 0x07, 0x80, 0x69, 11, 12, 13, 14, 15, 16};
  const auto whole = trailer_parts(trailer);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->key_a, (Key{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(whole->access, (AccessBytes{0xFF, 0x07, 0x80}));
  EXPECT_EQ(whole->key_b, (Key{11, 12, 13, 14, 15, 16}));

  // These are the neighbours of the accepted sizes 3, 4 and 16, and empty input. Bytes(size) with
  // round brackets makes that many zeros, not one byte holding the size.
  for (std::size_t size : {0u, 2u, 5u, 15u, 17u}) EXPECT_FALSE(trailer_parts(Bytes(size))) << size;
}

TEST(TrailerReportTest, TransportTrailerExplainsTheRightsAndTheReadableKeyB) {
  const std::string report = trailer_report(*trailer_parts(Bytes{0xFF, 0x07, 0x80}));
  EXPECT_TRUE(contains(report, "(consistent)")) << report;
  EXPECT_TRUE(contains(report, "transport configuration")) << report;
  EXPECT_TRUE(contains(report, "Key B is readable")) << report;
}

TEST(TrailerReportTest, InconsistentBytesAreFlaggedWithTheFault) {
  // 0x81 differs from the transport value 0x80 only in bit 0, which is C2 of block 0. Its inverted
  // copy in 0xFF is also 1, so exactly one fault results.
  const TrailerParts parts = *trailer_parts(Bytes{0xFF, 0x07, 0x81});
  const std::string report = trailer_report(parts);
  EXPECT_TRUE(contains(report, "INCONSISTENT")) << report;
  EXPECT_TRUE(contains(report, "never write them")) << report;
  EXPECT_TRUE(contains(report, "block 0: C2 and its inverted copy are both 1")) << report;

  const auto json = testing::parse_json(trailer_json(parts).dump());
  ASSERT_TRUE(json);
  EXPECT_FALSE((*json)["consistent"].boolean);
  EXPECT_EQ((*json)["faults"].items.size(), 1u);
}

// Undoing the inverted copies in 97 8A 56 gives C1 = 1000, C2 = 0110 and C3 = 0101, bit 0 being
// block 0. Read as C1 C2 C3, blocks 0 to 3 get the codes 001, 010, 011 and 100, or 1 to 4. Each
// block has its own code, so a swapped block or bit order fails here.
TEST(TrailerReportTest, JsonListsCodesAndRights) {
  const auto json =
      testing::parse_json(trailer_json(*trailer_parts(Bytes{0x97, 0x8A, 0x56})).dump());
  ASSERT_TRUE(json);
  const auto& codes = (*json)["codes"].items;
  ASSERT_EQ(codes.size(), 4u);
  EXPECT_EQ(codes[0].number, 1);
  EXPECT_EQ(codes[3].number, 4);
  EXPECT_EQ((*json)["data_blocks"].items[2]["write"].text, "key B");
  EXPECT_EQ((*json)["trailer"]["write_key_a"].text, "key B");
  EXPECT_FALSE((*json)["key_b_readable"].boolean);
}

TEST(ValueReportTest, SaysWhetherTheLibraryStillAcceptsADamagedBlock) {
  const Block good = build_value_block(300, 5);
  EXPECT_TRUE(contains(value_report(good), "A valid value block."));

  // Each damaged copy starts from the good block and changes one byte, so a single check fails.
  // Byte 6 was 0xFF, the inverse of the zero byte 2 of 300.
  Block inverted_damaged = good;
  inverted_damaged[6] = 0x00;
  const std::string lenient = value_report(inverted_damaged);
  EXPECT_TRUE(contains(lenient, "FAIL  bytes 4-7 are the inverse of bytes 0-3")) << lenient;
  EXPECT_TRUE(contains(lenient, "still accepts it")) << lenient;

  Block address_damaged = good;
  address_damaged[15] = 0x00;
  const std::string refused = value_report(address_damaged);
  EXPECT_TRUE(contains(refused, "1 of 5 checks fail")) << refused;
  EXPECT_TRUE(contains(refused, "refuses it with TQ_ERR_CHECK")) << refused;

  const auto json = testing::parse_json(value_json(address_damaged).dump());
  ASSERT_TRUE(json);
  // The value is still reported for a refused block; a caller must look at the valid member before
  // using it.
  EXPECT_EQ((*json)["value"].number, 300);
  EXPECT_FALSE((*json)["valid"].boolean);
  EXPECT_FALSE((*json)["library_accepts"].boolean);
}

}  // namespace
}  // namespace tqtool
