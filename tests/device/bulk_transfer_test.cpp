// Bulk transfers of the card image: the raw block ahead of the read-all
// answer, the acknowledged write-all chunks and their early stop, the
// automatic-mode read, and the update command answered without STX.
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "support/expected_hex.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

constexpr std::size_t kImage = 1024;
constexpr std::size_t kChunk = 64;

Bytes card_image(std::uint8_t seed) {
  Bytes image(kImage);
  for (std::size_t i = 0; i < kImage; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return image;
}

class BulkTest : public ReaderTest {
 protected:
  // The reader takes the request and accepts it, sending nothing more yet.
  void accept_request(ScriptedReader& on) { on.on_byte(kStx, {kDle}).on_frame({kDle}); }
  void accept_request() { accept_request(reader); }

  // A read-all answer: STX, the raw image, STX, then the frame after the DLE.
  void answer_read_all(const Bytes& image, std::uint8_t status) {
    Bytes reply{kDle, kStx};
    reply.insert(reply.end(), image.begin(), image.end());
    reply.push_back(kStx);
    reader.on_byte(kStx, {kDle}).on_frame(reply);
    reader.on_byte(kDle, answer_frame(status, {})).on_byte(kDle);
  }

  // Chunks 0 to acknowledged - 1 get ETX, chunk `acknowledged` gets `instead`.
  void take_chunks(ScriptedReader& on, std::size_t acknowledged, Bytes instead) {
    for (std::size_t k = 0; k < acknowledged; ++k) on.on_raw(kChunk, {kEtx});
    if (acknowledged < kImage / kChunk) on.on_raw(kChunk, std::move(instead));
  }
};

// --- tq_read_all ---------------------------------------------------------------

TEST_F(BulkTest, ReadAllCopiesTheRawBlockThatCameBeforeTheAnswer) {
  const Bytes image = card_image(1);
  answer_read_all(image, 0);
  Bytes dest(kImage + 1, 0xEE);

  ASSERT_EQ(tq_read_all(dev, dest.data()), TQ_OK);

  EXPECT_EQ(only_request().command, cmd::kReadAll);
  EXPECT_EQ(only_request().payload, Bytes{0x00});
  EXPECT_EQ(Bytes(dest.begin(), dest.end() - 1), image);
  EXPECT_EQ(dest.back(), 0xEE);
}

TEST_F(BulkTest, ReadAllWithAReaderStatusLeavesTheDestinationUntouched) {
  const Bytes image = card_image(2);
  answer_read_all(image, 1);
  Bytes dest(kImage, 0xEE);

  EXPECT_EQ(tq_read_all(dev, dest.data()), 1);

  EXPECT_EQ(dest, Bytes(kImage, 0xEE));
  Session session(dev);
  const auto& bulk = session.line().bulk_buffer;
  EXPECT_EQ(Bytes(bulk.begin(), bulk.end()), image);
}

TEST_F(BulkTest, ReadAllWithAShortRawBlockFailsAtOnce) {
  Bytes reply{kDle, kStx};
  reply.resize(2 + 1000, 0x42);
  reader.on_byte(kStx, {kDle}).on_frame(reply);
  Bytes dest(kImage, 0xEE);

  EXPECT_EQ(tq_read_all(dev, dest.data()), TQ_ERR_TIMEOUT);

  EXPECT_EQ(dest, Bytes(kImage, 0xEE));
}

// A reader that sends its STX and then nothing: the image would come at once
// from a live reader, so the call gives up after one silent-line wait (a
// one-byte read: 700 ms for the byte plus 700 ms), not after the 717.5 s a
// 1024-byte read may take by the port's time-outs.
TEST_F(BulkTest, ReadAllGivesUpOnASilentLineAfterOneByteWait) {
  reader.on_byte(kStx, {kDle}).on_frame({kDle, kStx});
  Bytes dest(kImage, 0xEE);

  EXPECT_EQ(tq_read_all(dev, dest.data()), TQ_ERR_TIMEOUT);

  EXPECT_EQ(now(), 1400u);
  EXPECT_EQ(dest, Bytes(kImage, 0xEE));
  // The reader never saw our DLE: nothing was accepted.
  EXPECT_EQ(port.host_values().back(), kEtx);
}

TEST_F(BulkTest, ReadAllHexGivesTheImageAsText) {
  const Bytes image = card_image(3);
  answer_read_all(image, 0);
  std::vector<char> text(2 * kImage + 2, '#');

  ASSERT_EQ(tq_read_allhex(dev, text.data()), TQ_OK);

  EXPECT_EQ(std::string(text.data()), hex_of(image));
  EXPECT_EQ(text.back(), '#');
}

TEST_F(BulkTest, FailedReadAllHexLeavesTheTextAlone) {
  answer_read_all(card_image(4), 6);
  std::string text(2 * kImage + 1, '#');

  EXPECT_EQ(tq_read_allhex(dev, text.data()), 6);

  EXPECT_EQ(text, std::string(2 * kImage + 1, '#'));
}

// --- tq_write_all --------------------------------------------------------------

TEST_F(BulkTest, WriteAllSendsSixteenAcknowledgedChunksAfterAPause) {
  const Bytes image = card_image(5);
  accept_request();
  take_chunks(reader, 15, {kEtx, kStx});
  reader.on_byte(kDle, answer_frame(0, {})).on_byte(kDle);

  ASSERT_EQ(tq_write_all(dev, image.data()), TQ_OK);

  EXPECT_EQ(only_request().command, cmd::kWriteAll);
  EXPECT_EQ(only_request().payload, Bytes{0x50});
  ASSERT_EQ(reader.raw_blocks().size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(k * kChunk);
    EXPECT_EQ(reader.raw_blocks()[k], Bytes(from, from + kChunk)) << k;
  }
  EXPECT_EQ(platform.slept_ms, 100u);
  // STX and the eight bytes of the request frame, then the first chunk.
  const std::vector<LineByte>& line = port.host_bytes();
  ASSERT_GT(line.size(), 8u);
  EXPECT_EQ(line[8].at_ms - line[7].at_ms, 100u);
  // The answer was taken after the reader's STX.
  EXPECT_EQ(reader.steps_left(), 0u);
}

struct EarlyStopCase {
  const char* name;
  std::size_t acknowledged;
  Bytes instead;  // what the reader sends in place of ETX
  std::uint8_t status;
};

class WriteAllStopTest : public BulkTest, public ::testing::WithParamInterface<EarlyStopCase> {};

TEST_P(WriteAllStopTest, UnacknowledgedChunkEndsTheChunksAndTheAnswerIsTakenAtOnce) {
  const EarlyStopCase& c = GetParam();
  const Bytes image = card_image(6);
  accept_request();
  take_chunks(reader, c.acknowledged, c.instead);
  // No STX comes: the library must answer with DLE at once.
  reader.on_byte(kDle, answer_frame(c.status, {})).on_byte(kDle);

  EXPECT_EQ(tq_write_all(dev, image.data()), c.status);

  EXPECT_EQ(reader.raw_blocks().size(), c.acknowledged + 1);
  EXPECT_EQ(reader.steps_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Stops, WriteAllStopTest,
                         ::testing::Values(EarlyStopCase{"stx_after_chunk_3", 3, {kStx}, 0},
                                           EarlyStopCase{"nak_after_chunk_0", 0, {kNak}, 0x0D},
                                           EarlyStopCase{"silence_after_chunk_15", 15, {}, 0},
                                           EarlyStopCase{"silence_after_chunk_7", 7, {}, 0x04}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkTest, WriteAllNamesTheDeviceInItsRequest) {
  FakePort& last_port = platform.port(19);
  last_port.open = true;
  store_port(19, &last_port);
  ScriptedReader last_reader(last_port);
  accept_request(last_reader);
  take_chunks(last_reader, 0, {kStx});
  last_reader.on_byte(kDle, answer_frame(0, {})).on_byte(kDle);
  const Bytes image = card_image(7);

  ASSERT_EQ(tq_write_all(99, image.data()), TQ_OK);

  ASSERT_EQ(last_reader.requests().size(), 1u);
  EXPECT_EQ(last_reader.requests()[0].payload, Bytes{0x63});
}

TEST_F(BulkTest, WriteAllThatIsRefusedSendsNoChunks) {
  for (int i = 0; i < 3; ++i) reader.on_byte(kStx, {kNak});
  const Bytes image = card_image(8);

  EXPECT_EQ(tq_write_all(dev, image.data()), TQ_ERR_LINK);

  EXPECT_TRUE(reader.raw_blocks().empty());
  EXPECT_EQ(now(), 3 * 720u);  // the link's pauses, and no sleep before chunks
}

TEST_F(BulkTest, WriteAllHexTakesEitherCase) {
  const Bytes image = card_image(9);
  std::string text = hex_of(image);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  accept_request();
  take_chunks(reader, 15, {kEtx, kStx});
  reader.on_byte(kDle, answer_frame(0, {})).on_byte(kDle);

  ASSERT_EQ(tq_write_allhex(dev, text.c_str()), TQ_OK);

  Bytes written;
  for (const Bytes& block : reader.raw_blocks())
    written.insert(written.end(), block.begin(), block.end());
  EXPECT_EQ(written, image);
}

TEST_F(BulkTest, WriteAllHexWithABadCharacterSendsNothing) {
  std::string text = hex_of(card_image(10));
  for (std::size_t bad : {std::size_t{2047}, std::size_t{0}, std::size_t{1000}}) {
    std::string spoiled = text;
    spoiled[bad] = 'G';
    EXPECT_EQ(tq_write_allhex(dev, spoiled.c_str()), TQ_ERR_PARAM) << bad;
  }
  // A text that ends early fails on its NUL.
  EXPECT_EQ(tq_write_allhex(dev, text.substr(0, 2046).c_str()), TQ_ERR_PARAM);
  EXPECT_TRUE(port.host_bytes().empty());
}

// --- tq_read_auto --------------------------------------------------------------

struct AutoCase {
  std::size_t sent;
  std::int16_t result;
  std::uint32_t ends_at_ms;  // virtual time when the read gave up or completed
};

TEST_F(BulkTest, ReadAutoTakesWhatTheReaderSendsUnasked) {
  const std::vector<AutoCase> cases{
      {1024, TQ_OK, 0},           {1500, TQ_OK, 0},  // the rest stays for the next read
      {500, TQ_ERR_TIMEOUT, 700},                    // a gap of 700 ms after the last byte
      {1, TQ_ERR_TIMEOUT, 700},   {0, TQ_ERR_TIMEOUT, 717'500},  // 700 ms per byte plus 700 ms
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.sent);
    platform.clock.set(0);
    port.purge();
    const Bytes sent = card_image(11);
    Bytes stream(c.sent);
    for (std::size_t i = 0; i < c.sent; ++i) stream[i] = sent[i % kImage];
    port.send_to_host(stream);
    Bytes dest(kImage, 0xEE);

    EXPECT_EQ(tq_read_auto(dev, dest.data()), c.result);

    const std::size_t got = std::min(c.sent, kImage);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(got)),
              Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(got)));
    EXPECT_EQ(Bytes(dest.begin() + static_cast<std::ptrdiff_t>(got), dest.end()),
              Bytes(kImage - got, 0xEE));
    EXPECT_EQ(now(), c.ends_at_ms);
    EXPECT_EQ(port.pending_input(), c.sent - got);
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

TEST_F(BulkTest, ReadAutoSendsNothingAndDoesNotPurge) {
  port.send_to_host(card_image(12));
  Bytes dest(kImage);

  ASSERT_EQ(tq_read_auto(dev, dest.data()), TQ_OK);

  EXPECT_TRUE(port.host_bytes().empty());
  EXPECT_EQ(port.purges, 0);
}

TEST_F(BulkTest, ReadAutoOnAFailingPort) {
  port.fail_reads = true;
  Bytes dest(kImage, 0xEE);
  std::string text(2 * kImage + 1, '#');

  EXPECT_EQ(tq_read_auto(dev, dest.data()), TQ_ERR_READ);
  EXPECT_EQ(tq_read_autohex(dev, text.data()), TQ_ERR_READ);

  EXPECT_EQ(dest, Bytes(kImage, 0xEE));
  EXPECT_EQ(text, std::string(2 * kImage + 1, '#'));
}

TEST_F(BulkTest, ReadAutoHexGivesTextOnlyForAWholeImage) {
  const Bytes image = card_image(13);
  port.send_to_host(image);
  std::vector<char> text(2 * kImage + 1, '#');

  ASSERT_EQ(tq_read_autohex(dev, text.data()), TQ_OK);
  EXPECT_EQ(std::string(text.data()), hex_of(image));

  port.send_to_host(Bytes(10, 0x01));
  std::string untouched(2 * kImage + 1, '#');
  EXPECT_EQ(tq_read_autohex(dev, untouched.data()), TQ_ERR_TIMEOUT);
  EXPECT_EQ(untouched, std::string(2 * kImage + 1, '#'));
}

// --- tq_update -----------------------------------------------------------------

TEST_F(BulkTest, UpdateAnswersWithDleAtOnceWithoutAwaitingStx) {
  accept_request();
  reader.on_byte(kDle, answer_frame(0x09, Bytes{0x01})).on_byte(kDle);

  EXPECT_EQ(tq_update(dev), 0x09);

  EXPECT_EQ(only_request().command, cmd::kUpdate);
  EXPECT_EQ(only_request().payload, (Bytes{0x00, 0x00}));
  EXPECT_EQ(reader.steps_left(), 0u);
}

TEST_F(BulkTest, UpdateThatCannotBeSentIsALinkFailure) {
  port.fail_writes = true;
  EXPECT_EQ(tq_update(dev), TQ_ERR_LINK);

  port.fail_writes = false;
  port.writes_take_nothing = true;
  EXPECT_EQ(tq_update(dev), TQ_ERR_LINK);
}

}  // namespace
}  // namespace tq::testing
