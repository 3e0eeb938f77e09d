// The buzzer waits out the beep before it takes the answer; the light takes
// only 0 and 1.
#include <vector>

#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using BuzzerTest = ReaderTest;

struct BeepCase {
  std::uint16_t time;
  Bytes payload;
  std::uint32_t wait_ms;
};

TEST_F(BuzzerTest, AnswerIsTakenOnlyAfterTheBeep) {
  const std::vector<BeepCase> cases{
      {50, {0x32, 0x00}, 500},       {300, {0x2C, 0x01}, 3000},   {0, {0x00, 0x00}, 0},
      {3276, {0xCC, 0x0C}, 32760},   {3277, {0xCD, 0x0C}, 32770},  // ten-fold beyond 16 bits signed
      {65535, {0xFF, 0xFF}, 655350},
  };
  for (const BeepCase& c : cases) {
    SCOPED_TRACE(c.time);
    port.clear_log();
    reader.answer(0);

    ASSERT_EQ(tq_beep(dev, c.time), TQ_OK);

    EXPECT_EQ(reader.requests().back().command, cmd::kBeep);
    EXPECT_EQ(reader.requests().back().payload, c.payload);
    // On the line: ... DLE ETX closing the request, then the DLE that answers
    // the reader's STX (sent at once), then the DLE accepting the answer.
    const std::vector<LineByte>& line = port.host_bytes();
    ASSERT_GE(line.size(), 3u);
    const LineByte& request_end = line[line.size() - 3];
    const LineByte& answer_taken = line[line.size() - 2];
    ASSERT_EQ(request_end.value, kEtx);
    ASSERT_EQ(answer_taken.value, kDle);
    EXPECT_EQ(answer_taken.at_ms - request_end.at_ms, c.wait_ms);
  }
}

TEST_F(BuzzerTest, FailedRequestReturnsWithoutWaiting) {
  port.fail_writes = true;

  EXPECT_EQ(tq_beep(dev, 1000), TQ_ERR_WRITE);

  EXPECT_EQ(now(), 0u);
}

TEST_F(BuzzerTest, ReaderStatusComesBackAfterTheWait) {
  reader.answer(0x21);

  EXPECT_EQ(tq_beep(dev, 10), 0x21);
  EXPECT_GE(now(), 100u);
}

using LightTest = ReaderTest;

TEST_F(LightTest, StateZeroOrOneGoesOutAfterAZeroByte) {
  reader.answer(0).answer(0);

  ASSERT_EQ(tq_light(dev, 1), TQ_OK);
  ASSERT_EQ(tq_light(dev, 0), TQ_OK);

  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].command, cmd::kLight);
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0x00, 0x01}));
  EXPECT_EQ(reader.requests()[1].payload, (Bytes{0x00, 0x00}));
}

TEST_F(LightTest, OtherStatesAreRefusedBeforeAnythingIsSent) {
  for (std::int16_t state : {2, -1, 256, 257, INT16_MIN, INT16_MAX}) {
    EXPECT_EQ(tq_light(dev, state), TQ_ERR_INVALID) << state;
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

}  // namespace
}  // namespace tq::testing
