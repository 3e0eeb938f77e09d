// The card calls of the extension header: the single request for presence
// polling and the decrement that always takes the Mifare Classic format.
#include <cstdint>
#include <optional>

#include "card/card_fixture.h"
#include "link/commands.h"
#include "support/link_state_access.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

using tq::testing::PrintTo;

struct OnceCase {
  const char* name;
  std::uint8_t status;
  Bytes data;
  std::int16_t result;
  std::uint16_t card_type;  // the caller's variable holds 0xBEEF before the call
};

// Both rows and the refusal tests below rest on the same rule: the caller's variable is written
// after a good two-byte answer and in no other case shown here.
class RequestOnceTest : public CardTest, public ::testing::WithParamInterface<OnceCase> {};

// The card type goes to the caller's variable alone. The stored last_card_type must still be 4
// afterwards, because tq_readval and tq_decrement choose their block format by it, and a polling
// call that changed it would change what they do.
TEST_P(RequestOnceTest, SendsOneFrameAndLeavesTheProcessCardTypeAlone) {
  const OnceCase& c = GetParam();
  reader.answer(c.status, c.data);
  std::uint16_t card_type = 0xBEEF;
  EXPECT_EQ(tqx_request_once(dev, 0x53, &card_type), c.result);
  EXPECT_EQ(card_type, c.card_type);
  EXPECT_EQ(only_request().command, cmd::kRequest);
  EXPECT_EQ(only_request().payload, Bytes{0x01});  // 0x53 & 0x81
  EXPECT_EQ(link_state().last_card_type, 4);       // as at load
}

// The answer comes low byte first, so {0x10, 0x00} gives 0x0010. Status 1 and status 7 both come
// back as 1, while a good status with three data bytes instead of two is a link error.
INSTANTIATE_TEST_SUITE_P(Cases, RequestOnceTest,
                         ::testing::Values(OnceCase{"CardAnswers", 0, {0x10, 0x00}, TQ_OK, 0x0010},
                                           OnceCase{"EmptyField", 1, {}, 1, 0xBEEF},
                                           OnceCase{"OtherStatusFoldsToOne", 7, {}, 1, 0xBEEF},
                                           OnceCase{
                                               "LongAnswer", 0, {1, 2, 3}, TQ_ERR_LINK, 0xBEEF}),
                         CaseName{});

TEST_F(CardTest, RequestOnceRefusesANullCardTypeWithoutSending) {
  EXPECT_EQ(tqx_request_once(dev, 1, nullptr), TQ_ERR_PARAM);
  EXPECT_TRUE(nothing_sent());
}

// A missing answer gives TQ_ERR_LINK rather than the 1 of an empty field, so a polling caller can
// tell a dead link from an absent card.
TEST_F(CardTest, RequestOnceGivesUpOnASilentReaderWithoutARepeat) {
  reader_goes_silent();
  std::uint16_t card_type = 0;
  EXPECT_EQ(tqx_request_once(dev, 1, &card_type), TQ_ERR_LINK);
  EXPECT_TRUE(reader.requests().empty());
}

// --- Decrement, Mifare Classic format whatever the card type ------------------

struct DecrementCase {
  const char* name;
  std::uint16_t last_card_type;
};

class DecrementBlockTest : public CardTest, public ::testing::WithParamInterface<DecrementCase> {};

// Both rows must give the same two frames, although tq_decrement on type 16 would read block 4 and
// name a record. The amount 30 goes out as 1E 00 00 00 after the block number 9.
TEST_P(DecrementBlockTest, SendsDecrementThenTransferIntoTheSameBlock) {
  change_link_state([](LinkState& s) { s.last_card_type = GetParam().last_card_type; });
  reader.answer(0).answer(0);
  EXPECT_EQ(tqx_decrement_block(dev, 9, 30), TQ_OK);
  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].command, cmd::kDecrement);
  EXPECT_EQ(reader.requests()[0].payload, Bytes{9} + le32(30));
  EXPECT_EQ(reader.requests()[1].command, cmd::kTransfer);
  EXPECT_EQ(reader.requests()[1].payload, Bytes{9});
}

INSTANTIATE_TEST_SUITE_P(CardTypes, DecrementBlockTest,
                         ::testing::Values(DecrementCase{"Classic", 4},
                                           DecrementCase{"SixteenBitCard", 16}),
                         CaseName{});

// Status 3 must come back unchanged with no transfer after it, since the transfer is what stores a
// changed value in the block.
TEST_F(CardTest, DecrementBlockStopsAtARefusedDecrement) {
  reader.answer(3);
  EXPECT_EQ(tqx_decrement_block(dev, 9, 30), 3);
  EXPECT_EQ(commands(), Bytes{cmd::kDecrement});
}

}  // namespace
}  // namespace tq::testing
