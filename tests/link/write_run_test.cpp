// The frame link on a port that gathers write runs (as the system's ports
// do): each run reaches the line whole, the last one before the call
// returns, and a run the port cannot hand over fails the call as a write.
#include <array>
#include <vector>

#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

class WriteRunTest : public ReaderTest {
 protected:
  WriteRunTest() { port.gathers_writes = true; }
};

TEST_F(WriteRunTest, ABlockReadIsFourRunsAndNoneIsLeftBehind) {
  change_line_memory(dev, [](LineMemory& s) { s.frame_sequence = 0x10; });
  reader.answer(0, Bytes(16, 0xAB));
  const std::array<std::uint8_t, 1> payload{0x04};
  std::array<std::uint8_t, 16> block{};

  ASSERT_EQ(send_frame(cmd::kRead, payload), TQ_OK);
  ASSERT_EQ(receive_frame(block), TQ_OK);

  // STX; the stuffed frame closed by DLE ETX; DLE for the reader's STX; the
  // DLE that accepts the answer, handed over before the call returned.
  const std::vector<Bytes> runs{
      {kStx}, {0x10, 0x10, 0x46, 0x01, 0x04, 0x53, 0x10, 0x03}, {kDle}, {kDle}};
  EXPECT_EQ(port.runs, runs);
  EXPECT_EQ(port.held(), 0u);
  EXPECT_EQ(block[15], 0xAB);
}

TEST_F(WriteRunTest, ARunThePortCannotHandOverFailsTheCallAsAWrite) {
  reader.answer(0, Bytes(16, 0xAB));
  const std::array<std::uint8_t, 1> payload{0x04};
  std::array<std::uint8_t, 16> block{};

  port.fail_hand_over = true;
  EXPECT_EQ(send_frame(cmd::kRead, payload), TQ_ERR_WRITE);  // the STX
  EXPECT_TRUE(port.host_values().empty());

  port.fail_hand_over = false;
  ASSERT_EQ(send_frame(cmd::kRead, payload), TQ_OK);
  port.fail_hand_over = true;
  EXPECT_EQ(receive_frame(block), TQ_ERR_WRITE);  // the DLE for the reader's STX
}

}  // namespace
}  // namespace tq::testing
